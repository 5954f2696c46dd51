#include <iostream>
#include "ofApp.h"

// Prints a startup notice, silences logging, opens the window and hands a new ofApp to the run
// loop.
int main() {
  std::cout << "\nCorvanel 1.4 - RPI\n" << std::endl;
  std::cout << "ALLOCATE AT LEAST 512 MO TO THE GPU MEMORY IN THE RASPBERRY PI CONFIGURATION" << std::endl;
  std::cout << "_" << std::endl;
  ofSetLogLevel(OF_LOG_SILENT);
  ofSetWindowTitle("Corvanel");
  ofSetupOpenGL(WINDOW_WIDTH, WINDOW_HEIGHT, OF_WINDOW);
  return ofRunApp(new ofApp());
}
