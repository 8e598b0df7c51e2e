/*
 * Fills fixed-size text fields, always terminated; percent signs in the text stay literal.
 */
#include "host/gpu_record.h"

#include <cstdio>

void copyGpuText(char (&field)[256], const char* text) {
  std::snprintf(field, sizeof field, "%s", text);
}
