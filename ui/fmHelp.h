#pragma once

// Opens the program's user guide at help context `context` (1 is the contents page).
void ShowHelpContext(int context);
