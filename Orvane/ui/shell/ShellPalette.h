#pragma once
// The application's look, set by the program before its first window: applyDarkPalette, kept
// with the console kit so that every widget test can draw on it too.

#include "Orvane/ui/kit/DarkPalette.h"
