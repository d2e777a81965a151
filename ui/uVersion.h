#pragma once

#include <QString>

// The version text that the splash screen and the About box show.
QString VersionText();
