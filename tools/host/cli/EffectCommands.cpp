// orvane-host params and about: what the effect declares and says.

#include "tools/host/cli/Commands.h"
#include "tools/host/cli/EffectInstance.h"
#include "tools/host/cli/ParamListing.h"

#include <cstdio>

namespace hostcli {

int runParams(const ToolOptions& options)
{
    EffectInstance instance(options);
    instance.declareParams();
    standin::HostSession& session = instance.session();
    // The text is complete before finish is called, while the session can still be asked.
    const std::string text = options.raw ? declaredParamTable(session) : userParamListing(session);
    // fputs writes the listing as it stands, so a percent sign in it is not taken for a format.
    std::fputs(text.c_str(), stdout);
    instance.finish();
    return 0;
}

// Unlike params, sends its command without declaring the parameters first.
int runAbout(const ToolOptions& options)
{
    EffectInstance instance(options);
    std::string text;
    check(instance.session(), instance.session().about(text), "about");
    std::printf("%s\n", text.c_str());
    instance.finish();
    return 0;
}

} // namespace hostcli
