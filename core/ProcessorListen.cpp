#include "AurvelProcessor.h"

namespace aurvel
{

void AurvelProcessor::requestListen() {}
void AurvelProcessor::updateListen() {}
void AurvelProcessor::selectPick (int) {}
void AurvelProcessor::buildPicks (PickJob*) {}

} // namespace aurvel
