#pragma once
#include "ofxMidiIn.h"
#include "ofxMidiMessage.h"
