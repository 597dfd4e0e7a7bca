// GCC 12 reports -Wrestrict inside std::string's own copies when it inlines
// operator+ and insert at -O2 and above (GCC bug 105329): an alarm about
// the library's code, in every file that adds a literal to a string.
// Included first in each file of a GCC 12 build (cmake), this silences the
// warning for the standard string headers only; the door's own code keeps
// it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#include <string>
#pragma GCC diagnostic pop
