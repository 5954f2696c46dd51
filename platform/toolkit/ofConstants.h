#pragma once
// Constants of the toolkit layer: window modes, log levels, blend modes, key codes.

// The GL values the program passes to textures and frame buffers. The program never
// sees the GL header itself; these are its values, spelt as it spells them, so the two
// agree wherever both are included.
#ifndef GL_RGB
#define GL_RGB 0x1907
#endif
#ifndef GL_RGBA
#define GL_RGBA 0x1908
#endif
#ifndef GL_NEAREST
#define GL_NEAREST 0x2600
#endif
#ifndef GL_LINEAR
#define GL_LINEAR 0x2601
#endif

enum ofWindowMode { OF_WINDOW = 0, OF_FULLSCREEN = 1 };

enum ofLogLevel {
  OF_LOG_VERBOSE = 0,
  OF_LOG_NOTICE,
  OF_LOG_WARNING,
  OF_LOG_ERROR,
  OF_LOG_FATAL_ERROR,
  OF_LOG_SILENT
};

enum ofBlendMode {
  OF_BLENDMODE_DISABLED = 0,
  OF_BLENDMODE_ALPHA = 1,
  OF_BLENDMODE_ADD = 2,
  OF_BLENDMODE_SUBTRACT = 3,
  OF_BLENDMODE_MULTIPLY = 4,
  OF_BLENDMODE_SCREEN = 5
};

// Key codes handed to keyPressed: printable characters arrive as their code (32..255),
// the keys below as these values.
constexpr int OF_KEY_BACKSPACE = 8;
constexpr int OF_KEY_TAB = 9;
constexpr int OF_KEY_RETURN = 13;
constexpr int OF_KEY_ESC = 27;
constexpr int OF_KEY_DEL = 127;
constexpr int OF_KEY_LEFT = 356;
constexpr int OF_KEY_UP = 357;
constexpr int OF_KEY_RIGHT = 358;
constexpr int OF_KEY_DOWN = 359;

// Mouse buttons handed to the mouse handlers.
constexpr int OF_MOUSE_BUTTON_LEFT = 0;
constexpr int OF_MOUSE_BUTTON_MIDDLE = 1;
constexpr int OF_MOUSE_BUTTON_RIGHT = 2;
