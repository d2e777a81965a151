#pragma once

// What every window that writes a file for the user does alike: name a file for the save
// dialog, and say in the main window's status bar where the file went.

#include <QString>

// A file in the home folder named after `name` (a zone's name, say) with `extension` (no dot);
// "Korvane" in front of a name that is empty or starts with a dot, and folder separators made
// dashes.
QString SuggestedSavePath(const QString& name, const QString& extension);

// Shows `text` in the main window's status bar for 15 s; nothing when there is none.
void AnnounceInStatusBar(const QString& text);
