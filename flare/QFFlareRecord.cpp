#include "flare/QFFlareRecord.h"

QFFlareRecord::QFFlareRecord() noexcept
    : count(0), reserved0(0), centreOffsetX(0.0f), centreOffsetY(0.0f), centreOffsetEnabled(0), reserved1{}
{
}
