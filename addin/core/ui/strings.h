#pragma once
// The add-in's string table: every user-visible text by its id (101 to 483), in English
// or in Dutch. Dutch is chosen when the locale id of the add-in state is "0413".

#include <QString>

namespace addin {

enum class Language { English, Dutch };

// The text of the id in the language of the add-in state's LocaleId; "" for an id that
// has no text.
QString LoadResString(int id);
QString LoadResString(int id, Language language);
Language languageOf(const QString& localeId);

}  // namespace addin
