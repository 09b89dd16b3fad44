// What the structure panel's buttons and the side-stringer drag change.
#pragma once

#include "geometry/records.h"

namespace cvl {

// Every structure parameter and split setting back to its default; the
// printer (name and bed) stays.
void restoreStructureDefaults(JobConfig& config);

// The side-stringer offset the panel shows: the first of the list, 0 when empty.
double sideStringerValue(const StructureParams& params);

// A drag of the side-stringer offset: one offset when above 0, none otherwise;
// further offsets from a file are dropped.
void setSideStringer(StructureParams& params, double offset);

// The "Otra" seed: whole numbers from 0 to 9998, the same sequence every run.
int nextSeed();

} // namespace cvl
