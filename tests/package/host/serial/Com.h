#pragma once
// The host's own header of the same folder and name as one of the library's: with the library's
// headers included as <lumora/...> neither hides the other.
inline const char* HostComName() { return "host serial/Com.h"; }
