#pragma once

#include <QStringList>

class Defaults;

/// Whether the interface speaks Russian. Asked afresh every time a text is made,
/// so a switch of language shows in the very next text.
///
/// A "lang" the user chose wins ("ru" exactly means Russian, anything else
/// English); otherwise the first preferred language decides.
bool isRU(const Defaults& defaults, const QStringList& preferredLanguages);
/// The same with the desktop's preferred languages.
bool isRU(const Defaults& defaults);
/// Russian <-> English: stores the other language as the user's choice.
void toggleLanguage(Defaults& defaults);
