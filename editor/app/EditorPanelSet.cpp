/*
 * Builds the preview, the property editor and the two library panes, runs init on each while it is
 * still owned here, and then moves it into the application controller or, for the property editor,
 * into that controller's flare controller.
 */
#include "editor/app/EditorPanelSet.h"

#include "editor/app/controllers/AppController.h"
#include "editor/app/controllers/FlareController.h"
#include "editor/app/panes/ElementsController.h"
#include "editor/app/panes/PresetsController.h"
#include "editor/app/preview/LiveAreaController.h"
#include "editor/app/properties/ElementPropertiesController.h"

#include <memory>

namespace ORV {

void installEditorPanels(AppController& controller, bool asyncPreview)
{
    auto preview = std::make_unique<LiveAreaController>(&controller);
    // Set ahead of init, so the choice is already in place when the preview builds itself.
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
