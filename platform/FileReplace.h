// Whole-file replacement for the tag writer: a temporary file beside the
// target, created exclusively, flushed, and put in the target's place with one
// replacing rename. The writer's own algorithm lives in the tag engine.
#ifndef QUILLIN_FILEREPLACE_H
#define QUILLIN_FILEREPLACE_H

#include <string>

namespace crt {

}  // namespace crt

#endif
