#include "editor/app/EditorPanelSet.h"

#include "editor/app/AppController.h"
#include "editor/app/ElementPropertiesController.h"
#include "editor/app/ElementsController.h"
#include "editor/app/FlareController.h"
#include "editor/app/LiveAreaController.h"
#include "editor/app/PresetsController.h"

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

    auto presets = std::make_unique<PresetsController>(&controller);
    presets->init();
    controller.setPresetsPanel(std::move(presets));
    auto elements = std::make_unique<ElementsController>(&controller);
    elements->init();
    controller.setElementsPanel(std::move(elements));
}

} // namespace ORV
