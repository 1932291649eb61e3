#include "draw/dc.h"

namespace {
ArtworkSource* gArtworkSource = nullptr;
}

void SetArtworkSource(ArtworkSource* source) { gArtworkSource = source; }
ArtworkSource* GetArtworkSource() { return gArtworkSource; }
