#include "App/Capture/ScrollControlState.h"

// The setters are inline; the signal is moc's.
#include "moc_ScrollControlState.cpp"
