// OpenGL ES 3.0 / WebGL 2 for the renderer: one header, and shader building with its error text.
#pragma once
#include <GLES3/gl3.h>

#include <string>

namespace tt::app {

// Builds a program from GLSL ES 3.00 sources; 0 with `error` set on failure.
GLuint buildProgram(const char* vertex, const char* fragment, std::string& error);

}  // namespace tt::app
