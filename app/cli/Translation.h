// pairvex-cli's own messages in the user's language, through GNU gettext: the English
// message is the key, the catalogue "pairvex-cli" gives its translation. Texts are marked
// with _() (one message), P_() (a message with a plural) and C_() (a message that needs a
// context to be told apart); xgettext collects them into po/pairvex-cli.pot.
//
// The catalogue is found in the folder PAIRVEX_LOCALEDIR names in the environment, else in
// the install's share/locale found from the executable's own place, else in the folder the
// build was configured to install to. The Windows build has no libintl: it speaks English.
#pragma once

#include <initializer_list>
#include <string>

class Translation {
public:
    // Takes the language from the environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG as gettext
    // reads them) and points gettext at the catalogue. Run again after the environment
    // changed, as the in-process tests do.
    static void Setup();
    // The folder Setup chose (empty where there is no catalogue).
    static std::string Folder();

    static const char* Get(const char* msgid);
    static const char* Plural(const char* singular, const char* plural, unsigned long count);
    static const char* Context(const char* context, const char* msgid);

    // text with each "%s" replaced by the next value, in order; a value is never read as a
    // placeholder, and missing values leave their place empty.
    static std::string Fill(const std::string& text, std::initializer_list<std::string> values);
};

#define _(msgid) Translation::Get(msgid)
#define P_(singular, plural, count) Translation::Plural(singular, plural, count)
#define C_(context, msgid) Translation::Context(context, msgid)
