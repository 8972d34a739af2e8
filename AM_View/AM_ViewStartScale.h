#pragma once

class AM_ViewMan;

// Gives a starting editor its user scale: the instance's own step when the user chose
// one for it, else the "AllViews"/"DefaultUISize" preference. Every choice is logged.
void AM_ApplyStartScale(AM_ViewMan& viewMan);
