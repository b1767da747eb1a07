#include "editor/app/EditorPanelSet.h"

#include "editor/app/AppController.h"
#include "editor/app/ElementPropertiesController.h"
#include "editor/app/FlareController.h"
#include "editor/app/LiveAreaController.h"

#include <memory>

namespace ORV {

void installEditorPanels(AppController& controller, bool asyncPreview)
{
    auto preview = std::make_unique<LiveAreaController>(&controller);
    preview->asynchronous = asyncPreview;
    preview->init();
    controller.setPreviewPanel(std::move(preview));

    auto properties = std::make_unique<ElementPropertiesController>(&controller);
    properties->init();
    controller.flareController()->setPropertyEditor(std::move(properties));
}

} // namespace ORV
