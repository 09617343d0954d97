// Duration text of the progress lines: "12 seconds", "3 minutes 4 seconds",
// "2 hours 5 minutes", "1 days 3 hours".
#ifndef QUARN_CORE_FORMAT_DURATION_H
#define QUARN_CORE_FORMAT_DURATION_H

#include <string>

std::string formatDuration(double seconds);

#endif
