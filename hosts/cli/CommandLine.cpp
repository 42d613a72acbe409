/*
 * Turns a command's raw arguments into positionals and named values in one pass, then answers
 * queries about them. The constructor checks each option against the command's OptionSpec list, so
 * the accessors need not report unknown or malformed options. Values stay text until parseInteger
 * or parseNumber converts them, and each failure here is a usage error, which carries exit code 2.
 */
#include "CommandLine.h"

#include "CliError.h"

#include <NumberFormat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace aurvel::cli
{

CommandLine::CommandLine (const std::vector<std::string>& arguments, const std::vector<OptionSpec>& options)
{
    bool optionsEnded = false;

    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const std::string& argument = arguments[i];

        // Short forms such as "-" or "-3" are positionals, as is whatever follows a bare "--",
        // even if it looks like an option.
        if (optionsEnded || argument.size() < 3 || argument.compare (0, 2, "--") != 0)
        {
            if (argument == "--")
                optionsEnded = true;
            else
                positionals.push_back (argument);
            continue;
        }

        std::string name = argument.substr (2);
        std::optional<std::string> inlineValue;
        // Splits at the first '=', so "--out=a=b" gives the value "a=b", and "--out=" gives an
        // empty value that still counts as given.
        if (const auto equals = name.find ('='); equals != std::string::npos)
        {
            inlineValue = name.substr (equals + 1);
            name = name.substr (0, equals);
        }

        const auto option =
            std::find_if (options.begin(), options.end(), [&] (const auto& o) { return o.name == name; });
        if (option == options.end())
            throw usageError ("unknown option --" + name);

        std::string value;
        if (option->takesValue)
        {
            if (inlineValue)
                value = *inlineValue;
            else if (i + 1 < arguments.size())
                value = arguments[++i];
            else
                throw usageError ("--" + name + " needs a value");
        }
        else if (inlineValue)
        {
            throw usageError ("--" + name + " takes no value");
        }

        // A flag stores an empty string, so has() finds its key and a second use is noticed. Each
        // slot ends up with at least one value, which getValue's back() relies on.
        auto& slot = values[name];
        if (!slot.empty() && !option->repeatable)
            throw usageError ("--" + name + " is given more than once");
        slot.push_back (value);
    }
}

void CommandLine::requirePositionals (size_t count, const std::string& usage) const
{
    if (positionals.size() < count)
        throw usageError ("missing arguments; usage: " + usage);
    if (positionals.size() > count)
        throw usageError ("unexpected argument \"" + positionals[count] + "\"; usage: " + usage);
}

bool CommandLine::has (const std::string& name) const
{
    return values.count (name) != 0;
}

std::optional<std::string> CommandLine::getValue (const std::string& name) const
{
    const auto found = values.find (name);
    if (found == values.end())
        return std::nullopt;
    return found->second.back();
}

std::vector<std::string> CommandLine::getValues (const std::string& name) const
{
    const auto found = values.find (name);
    return found == values.end() ? std::vector<std::string>{} : found->second;
}

int parseInteger (const std::string& text, const std::string& what, int minimum, int maximum)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll (begin, &end, 10);
    // The end pointer rejects trailing text such as "12x" or "1.5". strtoll sets errno only on
    // overflow and does not clear it, hence the reset above.
    if (text.empty() || end == begin || *end != '\0' || errno == ERANGE)
        throw usageError (what + " must be a whole number, not \"" + text + "\"");
    // Compared as long long before the cast, so 3000000000 is refused instead of wrapping into an
    // int.
    if (value < minimum || value > maximum)
        throw usageError (what + " must be between " + std::to_string (minimum) + " and " + std::to_string (maximum) +
                          ", not " + text);
    return (int) value;
}

double parseNumber (const std::string& text, const std::string& what)
{
    const auto value = readDecimal (text);
    if (!value || !std::isfinite (*value))
        throw usageError (what + " must be a number, not \"" + text + "\"");
    return *value;
}

} // namespace aurvel::cli
