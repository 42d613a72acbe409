// Writes the bundle's Turtle at build time, from the parameter table, the port layout and the
// built-in presets, so that what hosts read of the plug-in is never written out by hand:
//   aurvel-lv2-turtle BUNDLE-FOLDER BINARY-NAME VERSION

#include "Lv2Ports.h"
#include "Lv2UiTurtle.h"

#include <FactoryPreset.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace aurvel::lv2
{
namespace
{
// Each of the three files starts with this block, since a Turtle prefix holds only within its own
// document. The UI lines appended to the manifest also use the lv2: entry.
const char* const prefixes = "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
                             "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
                             "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
                             "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
                             "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                             "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
                             "@prefix pg: <http://lv2plug.in/ns/ext/port-groups#> .\n"
                             "@prefix pprop: <http://lv2plug.in/ns/ext/port-props#> .\n"
                             "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                             "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                             "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                             "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                             "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
                             "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n"
                             "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n\n";

// The shortest decimal that reads back as the same float, in fixed notation with a point, as
// Turtle's decimals need one.
std::string number (float value)
{
    char text[64];
    // Stops at the first text that parses back to the same float: 0.25 fails as "0.2" and passes
    // as "0.25". Starting at one decimal gives whole values their point, 24 becoming "24.0". If no
    // length matches, the nine-decimal text stands. The longest float needs about 50 characters,
    // so 64 hold it.
    for (int decimals = 1; decimals <= 9; ++decimals)
    {
        std::snprintf (text, sizeof text, "%.*f", decimals, (double) value);
        if (std::strtof (text, nullptr) == value)
            break;
    }
    return text;
}

// Escapes only quotes and backslashes, so the text must hold no line break, which a Turtle string
// in single double quotes cannot contain.
std::string quoted (const std::string& text)
{
    std::string out = "\"";
    for (char c : text)
    {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// Both manifest() and presets() name a preset through this function, which ties its two entries
// together. The number is the position in the factory list, so inserting a preset earlier
// renumbers the later ones.
std::string presetUri (size_t index)
{
    return std::string (presetUriPrefix) + std::to_string (index + 1);
}

// LV2 versions: an even minor version is a release. The URI stays the same across major
// releases, so the release's major and minor both go into it: 2.0.0 is minor 400, micro 0, above
// the 0.0 that the framework's build of 2.0.0 wrote, so hosts holding both prefer this one.
struct Lv2Version
{
    int minor = 0, micro = 0;
};

// Release 2.1.4 gives minor 2 * (100 * 2 + 1) = 402 and micro 4. Doubling keeps the minor even. A
// release minor must stay below 100, as 2.100.0 would equal 3.0.0 at 600. Parts that do not parse
// stay 0, so "2.1" has patch 0.
Lv2Version lv2VersionOf (const std::string& release)
{
    int major = 0, minor = 0, patch = 0;
    std::sscanf (release.c_str(), "%d.%d.%d", &major, &minor, &patch);
    return {2 * (100 * major + minor), patch};
}

// The binary name goes between angle brackets unescaped, as a URI relative to the bundle folder,
// so it may hold only characters a URI allows.
std::string manifest (const std::string& binary)
{
    std::ostringstream out;
    out << prefixes;
    out << "<" << pluginUri << ">\n\ta lv2:Plugin ;\n\tlv2:binary <" << binary
        << "> ;\n\trdfs:seeAlso <Aurvel.ttl> .\n";
    // Hosts list presets from these short entries and follow rdfs:seeAlso for the values, so a
    // preset needs its entry here as well as its body in presets.ttl.
    const auto& presets = getFactoryPresets();
    for (size_t i = 0; i < presets.size(); ++i)
        out << "\n<" << presetUri (i) << ">\n\ta pset:Preset ;\n\tlv2:appliesTo <" << pluginUri << "> ;\n\trdfs:label "
            << quoted (presets[i].name.toStdString()) << " ;\n\trdfs:seeAlso <presets.ttl> .\n";
    // These lines open the plug-in's subject a second time, which Turtle permits: statements on
    // one subject add up.
    out << uiManifestLines (binary);
    return out.str();
}

// Writes only the inside of a port's brackets; plugin() writes the brackets. The last line may end
// in a semicolon, since Turtle allows one before the closing bracket. Hosts identify ports by
// symbol, so audio_in_1 and its siblings must not change under the same plug-in URI.
void writeAudioPort (std::ostream& out, Port port, bool input, bool right)
{
    const char* side = right ? "right" : "left";
    out << "\t\ta lv2:AudioPort , lv2:" << (input ? "InputPort" : "OutputPort") << " ;\n"
        << "\t\tlv2:index " << (int) port << " ;\n"
        << "\t\tlv2:symbol \"audio_" << (input ? "in" : "out") << "_" << (right ? 2 : 1) << "\" ;\n"
        << "\t\tlv2:name \"" << (input ? "Input " : "Output ") << (right ? "Right" : "Left") << "\" ;\n"
        << "\t\tpg:group <" << pluginUri << (input ? "#stereo_in" : "#stereo_out") << "> ;\n"
        << "\t\tlv2:designation pg:" << side << " ;\n";
    // A host with a mono configuration connects the left channels only.
    if (right)
        out << "\t\tlv2:portProperty lv2:connectionOptional ;\n";
}

// The id becomes the port's symbol, so it must be a valid LV2 symbol: letters, digits and
// underscores, with no digit first. presets() takes its symbols from parameterIds, which must
// agree with the ids in this table.
void writeParameterPort (std::ostream& out, int index)
{
    const auto& p = parameterTable()[(size_t) index];
    out << "\t\ta lv2:ControlPort , lv2:InputPort ;\n"
        << "\t\tlv2:index " << portOfParameter (index) << " ;\n"
        << "\t\tlv2:symbol " << quoted (p.id) << " ;\n"
        << "\t\tlv2:name " << quoted (p.name) << " ;\n"
        << "\t\tlv2:default " << number (p.defaultValue) << " ;\n"
        << "\t\tlv2:minimum " << number (p.minimum) << " ;\n"
        << "\t\tlv2:maximum " << number (p.maximum) << " ;\n";
    // A choice's value is its position in the list, 0.0 for the first text and 1.0 for the second,
    // so reordering the texts changes what stored values mean. The early return leaves choices
    // without step count and unit.
    if (p.isChoice)
    {
        out << "\t\tlv2:portProperty lv2:integer , lv2:enumeration ;\n\t\tlv2:scalePoint ";
        for (int c = 0; c < p.choices.size(); ++c)
            out << (c > 0 ? " , " : "") << "[\n\t\t\trdfs:label " << quoted (p.choices.texts[c])
                << " ;\n\t\t\trdf:value " << number ((float) c) << "\n\t\t]";
        out << " ;\n";
        return;
    }
    // Counts the points including both ends: -12 to 12 in steps of 0.5 is 24 / 0.5 + 1 = 49.
    // Rounding matters because a float quotient can fall just below the whole number, and a cut
    // would lose a step. The step must not be zero.
    const int steps = (int) std::lround ((p.maximum - p.minimum) / p.step) + 1;
    out << "\t\tpprop:rangeSteps " << steps << " ;\n";
    // Any other label leaves the port without a unit.
    const std::string label = p.label;
    if (label == "%")
        out << "\t\tunits:unit units:pc ;\n";
    else if (label == "dB")
        out << "\t\tunits:unit units:db ;\n";
}

// Builds Aurvel.ttl: first the port groups and the loudness unit, then the plug-in, which refers
// to them by URI, with its ports in index order.
std::string plugin (const std::string& release)
{
    const auto version = lv2VersionOf (release);
    std::ostringstream out;
    out << prefixes;
    out << "<" << pluginUri << "#stereo_in>\n\ta pg:StereoGroup , pg:InputGroup ;\n\tlv2:symbol \"stereo_in\" ;\n"
        << "\tlv2:name \"Input\" .\n\n";
    out << "<" << pluginUri << "#stereo_out>\n\ta pg:StereoGroup , pg:OutputGroup ;\n\tlv2:symbol \"stereo_out\" ;\n"
        << "\tlv2:name \"Output\" ;\n\tpg:source <" << pluginUri << "#stereo_in> .\n\n";
    // The meter port marked isLoudness names this unit by the same URI below; the other meters use
    // the standard dB unit.
    out << "<" << pluginUri << "#lufs>\n\ta units:Unit ;\n\trdfs:label \"loudness units full scale\" ;\n"
        << "\tunits:symbol \"LUFS\" ;\n\tunits:render \"%.1f LUFS\" .\n\n";

    // These lines are promises about the binary and must change with it. A host may instantiate
    // the plug-in without any optional feature, so the binary has to run without them.
    out << "<" << pluginUri << ">\n"
        << "\ta lv2:Plugin , lv2:LimiterPlugin , doap:Project ;\n"
        << "\tdoap:name \"Aurvel\" ;\n"
        << "\trdfs:comment \"One-knob loudness and finishing for a finished stereo mix\" ;\n"
        << "\tdoap:license <http://usefulinc.com/doap/licenses/gpl> ;\n"
        << "\tdoap:maintainer [\n\t\ta foaf:Person ;\n\t\tfoaf:name \"Kestrow\"\n\t] ;\n"
        << "\tdoap:release [\n\t\ta doap:Version ;\n\t\tdoap:revision " << quoted (release) << "\n\t] ;\n"
        << "\tlv2:minorVersion " << version.minor << " ;\n"
        << "\tlv2:microVersion " << version.micro << " ;\n"
        << "\tlv2:optionalFeature lv2:hardRTCapable , urid:map , opts:options ;\n"
        << "\topts:supportedOption bufsz:maxBlockLength ;\n"
        << "\tlv2:extensionData state:interface ;\n"
        << "\tpg:mainInput <" << pluginUri << "#stereo_in> ;\n"
        << "\tpg:mainOutput <" << pluginUri << "#stereo_out> ;\n"
        << "\tlv2:port [\n";

    // The text above already opened the first port's bracket, so the first call of next() writes
    // nothing and later calls close one port and open another. Exactly one call must precede each
    // port, and the final bracket is closed after the meters.
    bool first = true;
    const auto next = [&]
    {
        if (!first)
            out << "\t] , [\n";
        first = false;
    };
    next();
    writeAudioPort (out, portInputLeft, true, false);
    next();
    writeAudioPort (out, portInputRight, true, true);
    next();
    writeAudioPort (out, portOutputLeft, false, false);
    next();
    writeAudioPort (out, portOutputRight, false, true);
    // With four audio ports in front, parameter 0 lands on port index 4.
    for (int i = 0; i < numParameters; ++i)
    {
        next();
        writeParameterPort (out, i);
    }
    next();
    // The lv2:enabled designation lets a host drive the plug-in's own bypass: 1 processes, 0
    // bypasses.
    out << "\t\ta lv2:ControlPort , lv2:InputPort ;\n\t\tlv2:index " << (int) portEnabled
        << " ;\n\t\tlv2:symbol \"enabled\" ;\n\t\tlv2:name \"Enabled\" ;\n\t\tlv2:designation lv2:enabled ;\n"
        << "\t\tlv2:default 1 ;\n\t\tlv2:minimum 0 ;\n\t\tlv2:maximum 1 ;\n"
        << "\t\tlv2:portProperty lv2:toggled , lv2:integer ;\n";
    next();
    // The designation tells the host which output to read for delay compensation, counted in
    // frames. The maximum is a literal, so a chain with a latency above 4096 needs it raised.
    out << "\t\ta lv2:ControlPort , lv2:OutputPort ;\n\t\tlv2:index " << (int) portLatency
        << " ;\n\t\tlv2:symbol \"latency\" ;\n\t\tlv2:name \"Latency\" ;\n\t\tlv2:designation lv2:latency ;\n"
        << "\t\tlv2:minimum 0 ;\n\t\tlv2:maximum 4096 ;\n"
        << "\t\tlv2:portProperty lv2:reportsLatency , lv2:integer , pprop:notOnGUI ;\n\t\tunits:unit units:frame ;\n";
    // The default is the minimum, so a meter rests at the lower end of its range, such as -70 for
    // loudness.
    for (const auto& meter : meterPorts)
    {
        next();
        out << "\t\ta lv2:ControlPort , lv2:OutputPort ;\n\t\tlv2:index " << meter.port << " ;\n\t\tlv2:symbol "
            << quoted (meter.symbol) << " ;\n\t\tlv2:name " << quoted (meter.name) << " ;\n\t\tlv2:default "
            << number (meter.minimum) << " ;\n\t\tlv2:minimum " << number (meter.minimum) << " ;\n\t\tlv2:maximum "
            << number (meter.maximum) << " ;\n\t\tunits:unit "
            << (meter.isLoudness ? "<" + std::string (pluginUri) + "#lufs>" : std::string ("units:db")) << " ;\n";
    }
    out << "\t] .\n";
    return out.str();
}

std::string presets()
{
    std::ostringstream out;
    out << prefixes;
    // The plug-in's own state keys, which the presets use and saved states carry.
    const std::pair<const char*, const char*> keys[] = {
        {statePresetNameKey, "the name of the preset the settings came from"},
        {stateProgramKey, "the built-in preset's program number, from 0"},
        {stateTabLocksKey, "the locked tabs, one bit each from EQ (1) to LIMIT (16)"},
        {stateParametersKey, "the parameter values the instance runs with, as id=value"},
        {statePortsKey, "the settings the control ports last stood for, as id=value"},
    };
    // The label is the part after the hash, "presetName" for the first key. For a key without one,
    // find() returns npos, npos + 1 wraps to 0 and the whole URI is used.
    for (const auto& [key, comment] : keys)
    {
        const std::string uri = key;
        out << "<" << uri << ">\n\ta rdf:Property ;\n\trdfs:label " << quoted (uri.substr (uri.find ('#') + 1))
            << " ;\n\trdfs:comment " << quoted (comment) << " .\n\n";
    }
    const auto& list = getFactoryPresets();
    for (size_t i = 0; i < list.size(); ++i)
    {
        const auto name = list[i].name.toStdString();
        out << "<" << presetUri (i) << ">\n\ta pset:Preset ;\n\tlv2:appliesTo <" << pluginUri << "> ;\n\trdfs:label "
            << quoted (name) << " ;\n\tlv2:port ";
        // Every parameter gets a value, so applying a preset leaves none at its previous setting.
        for (int p = 0; p < numParameters; ++p)
            out << (p > 0 ? " , " : "") << "[\n\t\tlv2:symbol " << quoted (parameterIds[(size_t) p])
                << " ;\n\t\tpset:value " << number (list[i].values[(size_t) p]) << "\n\t]";
        // The program number counts from 0 but the URI from 1: preset1 carries program 0. The
        // xsd:int type makes it a number, not text.
        out << " ;\n\tstate:state [\n\t\t<" << statePresetNameKey << "> " << quoted (name) << " ;\n\t\t<"
            << stateProgramKey << "> \"" << i << "\"^^xsd:int\n\t] .\n\n";
    }
    return out.str();
}

// The stream is tested after close() because buffered text may reach the disk only then. A failed
// open also ends here, as writes to a failed stream do nothing. Binary mode keeps line ends as
// written.
bool writeFile (const std::string& path, const std::string& text)
{
    std::ofstream file (path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (!file)
        std::cerr << "aurvel-lv2-turtle: could not write " << path << "\n";
    return (bool) file;
}
} // namespace
} // namespace aurvel::lv2

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::cerr << "usage: aurvel-lv2-turtle BUNDLE-FOLDER BINARY-NAME VERSION\n";
        return 2;
    }
    // The folder must already exist, since opening a file does not create it.
    const std::string folder = argv[1];
    using namespace aurvel::lv2;
    // The first failure skips the remaining files and yields exit code 1, which lets the build
    // stop; files already written stay.
    const bool written = writeFile (folder + "/manifest.ttl", manifest (argv[2])) &&
                         writeFile (folder + "/Aurvel.ttl", plugin (argv[3])) &&
                         writeFile (folder + "/presets.ttl", presets());
    return written ? 0 : 1;
}
