/*
 * Gives event operations fixed answers that use no host record.
 */
#include "host/abstraction/PluginContext_AE.h"

double PluginContext_AE::eventTime()
{
    return 0.0;
}

void PluginContext_AE::invalidate() {}
