#pragma once

// The C and C++ locales of the process set to one whose decimal separator is a comma, as a host may set
// them, for as long as the object lives.

#include <clocale>
#include <locale>
#include <stdexcept>
#include <string>

namespace aurvel::test
{

class CommaLocale
{
public:
    static constexpr const char* name = "de_DE.UTF-8";

    CommaLocale() : previousC (std::setlocale (LC_ALL, nullptr)), previousCpp (std::locale())
    {
        try
        {
            // Setting the C++ global locale to a named one sets the C locale as well.
            std::locale::global (std::locale (name));
            installed = true;
        }
        catch (const std::runtime_error&)
        {
            installed = false;
        }
    }

    ~CommaLocale()
    {
        std::locale::global (previousCpp);
        std::setlocale (LC_ALL, previousC.c_str());
    }

    // False when the system lacks the locale; scripts/setup generates it.
    bool installed = false;

private:
    std::string previousC;
    std::locale previousCpp;
};

} // namespace aurvel::test
