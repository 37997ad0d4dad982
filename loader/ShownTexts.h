// Every text the dialog can put into a control of fixed width, so that the
// layout can be made wide enough for all of them.  Fixed texts come as they
// are; a number comes formatted as the dialog formats it, once with every
// digit of its base in each place, so that the widest digit of any font is
// among them.  The template's own captions are not included.  Windows-1252.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> ShownTexts(int id);
