#pragma once

// Splits one command's arguments into positionals and "--name value" / "--name=value" options.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace aurvel::cli
{

struct OptionSpec
{
    std::string name; // without the leading dashes
    bool takesValue = true;
    bool repeatable = false;
};

class CommandLine
{
public:
    // Throws a usage error for an unknown option, a missing value or a repeated single option.
    CommandLine (const std::vector<std::string>& arguments, const std::vector<OptionSpec>& options);

    const std::vector<std::string>& getPositionals() const noexcept { return positionals; }
    void requirePositionals (size_t count, const std::string& usage) const;

    bool has (const std::string& name) const;
    std::optional<std::string> getValue (const std::string& name) const;
    std::vector<std::string> getValues (const std::string& name) const;

private:
    std::vector<std::string> positionals;
    std::map<std::string, std::vector<std::string>> values;
};

// Whole decimal numbers only; throws a usage error naming what was being read.
int parseInteger (const std::string& text, const std::string& what, int minimum, int maximum);

// A finite decimal number; throws a usage error naming what was being read.
double parseNumber (const std::string& text, const std::string& what);

} // namespace aurvel::cli
