/*
 * Sets the locale environment variables for tests that run pairvex-cli in this process, and
 * reloads the translated texts after each change. A global gtest environment clears LANG,
 * LANGUAGE, LC_ALL and LC_MESSAGES, sets LANG=C and points PAIRVEX_LOCALEDIR at the build's
 * catalogues before any test runs. ScopedLocale saves those four variables, applies its own and
 * calls Translation::Setup; its destructor restores them and calls Setup again. FrenchAvailable
 * and Languages build on it to decide which languages a test runs in.
 */
#include "CliTestUtil.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

#include "Translation.h"

namespace {
// On Windows, _putenv_s with an empty value removes the variable, so nullopt unsets it on both
// platforms.
void SetVariable(const std::string& name, const std::optional<std::string>& value) {
#ifdef _WIN32
    ::_putenv_s(name.c_str(), value ? value->c_str() : "");
#else
    if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name.c_str());
#endif
}

// Returns nullopt for an unset variable, so that a variable that was unset is restored as unset
// and not as empty.
std::optional<std::string> Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

const char* const kLocaleVariables[] = {"LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES"};

// Every test starts in English, whatever the shell that runs it speaks, with the catalogues
// this build made.
class EnglishByDefault : public testing::Environment {
public:
    void SetUp() override {
#ifdef PAIRVEX_TEST_LOCALEDIR
        SetVariable("PAIRVEX_LOCALEDIR", std::string(PAIRVEX_TEST_LOCALEDIR));
#endif
        for (const char* name : kLocaleVariables) SetVariable(name, std::nullopt);
        SetVariable("LANG", std::string("C"));
        Translation::Setup();
    }
};

const testing::Environment* const g_english =
    testing::AddGlobalTestEnvironment(new EnglishByDefault);
}  // namespace

ScopedLocale::ScopedLocale(const char* lang, const char* language) {
    // All four are saved before any is cleared, so the destructor brings back even those this
    // object leaves unset.
    for (const char* name : kLocaleVariables) m_saved.emplace_back(name, Variable(name));
    for (const char* name : kLocaleVariables) SetVariable(name, std::nullopt);
    SetVariable("LANG", std::string(lang));
    if (language != nullptr) SetVariable("LANGUAGE", std::string(language));
    // Setup must follow the change of variables, or the texts stay in the previous language.
    Translation::Setup();
}

ScopedLocale::ScopedLocale(const std::vector<std::pair<std::string, std::string>>& variables) {
    for (const char* name : kLocaleVariables) m_saved.emplace_back(name, Variable(name));
    for (const char* name : kLocaleVariables) SetVariable(name, std::nullopt);
    for (const auto& [name, value] : variables) SetVariable(name, value);
    Translation::Setup();
}

ScopedLocale::~ScopedLocale() {
    for (const auto& [name, value] : m_saved) SetVariable(name, value);
    Translation::Setup();
}

bool FrenchAvailable() {
#ifdef _WIN32
    return false;
#else
    const ScopedLocale french("fr_FR.UTF-8");
    // French counts as available only when this message comes back changed under fr_FR.UTF-8.
    return std::string(Translation::Get("write error")) != "write error";
#endif
}

std::vector<Language> Languages() {
    std::vector<Language> languages = {{"C", false}};
    if (FrenchAvailable()) languages.push_back({"fr_FR.UTF-8", true});
    return languages;
}
