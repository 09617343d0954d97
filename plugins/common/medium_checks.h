// Checks of the medium values a plug-in computes with, made once the medium
// structure is read.  Each ends the call with a message naming the field.
#ifndef QUARN_PLUGINS_MEDIUM_CHECKS_H
#define QUARN_PLUGINS_MEDIUM_CHECKS_H

class Medium;

// Ends the call with "Medium field "<name>" must be a finite number greater
// than 0." unless v is one.
void require_positive_medium_value(double v, const char* name);

// Ends the call with "Medium field "<name>" must be a finite number not less
// than 0." unless v is one.
void require_non_negative_medium_value(double v, const char* name);

// "density", then "soundspeed": both finite and above 0.  Every plug-in that
// carries sound scales or divides by them.
void check_acoustic_medium(const Medium& m);

// The CW plug-ins: the acoustic values, then "attenuationdBcmMHz" finite and
// not negative (a negative attenuation makes the field grow exponentially with
// distance until it overflows; the heat source of warmfield would be negative).
void check_attenuating_medium(const Medium& m);

// warmfield: check_attenuating_medium, then "bloodperfusion" and
// "specificheatofblood" finite and not negative (0 perfusion: no cooling by
// blood); "thermalconductivity" finite and above 0 (the relaxation divides by it).
void check_bioheat_medium(const Medium& m);

#endif
