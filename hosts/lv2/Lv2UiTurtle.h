#pragma once

// What the bundle's manifest says of the UI: the editor in an X11 window of the host's, in the
// plug-in's own binary, reaching the plug-in through instance access. Written out in full URIs,
// so that the lines need no prefix of their own.

#include "Lv2Ports.h"

#include <sstream>
#include <string>

namespace aurvel::lv2
{

inline constexpr const char* uiUri = "urn:kestrow:aurvel:UI";

inline std::string uiManifestLines (const std::string& binary)
{
    constexpr const char* ui = "http://lv2plug.in/ns/extensions/ui#";
    std::ostringstream out;
    out << "\n<" << pluginUri << ">\n"
        << "\t<" << ui << "ui> <" << uiUri << "> .\n\n"
        << "<" << uiUri << ">\n"
        << "\ta <" << ui << "X11UI> ;\n"
        << "\tlv2:binary <" << binary << "> ;\n"
        << "\tlv2:requiredFeature <" << ui << "idleInterface> , <" << ui
        << "parent> , <http://lv2plug.in/ns/ext/instance-access> ;\n"
        << "\tlv2:optionalFeature <" << ui << "resize> , <" << ui << "touch> ;\n"
        << "\tlv2:extensionData <" << ui << "idleInterface> , <" << ui << "resize> .\n";
    return out.str();
}

} // namespace aurvel::lv2
