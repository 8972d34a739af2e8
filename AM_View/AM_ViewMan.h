#pragma once

#include <cstdint>
#include <memory>

#include "AM_View/AM_InfoLine.h"
#include "AM_View/AM_Rect.h"
#include "AM_View/AM_UndoObject.h"
#include "DovuvUzuzuzuFrame/AM_ObjectHost.h"

class AM_Colour;
class AM_Context;
class AM_Graphic;
class AM_GuiObject;
class AM_View_Interface;

// The editor's view manager: so far what the graphics model needs of it. It hands out
// object ids, keeps the named colours (a sibling chain it owns, in the order they were
// added), registers them with its object host so that they hear each other's messages,
// keeps the graphics (a tree it owns) and the undo history, and makes offscreen contexts.
// GUI thread only.
class AM_ViewMan
{
public:
    AM_ViewMan();
    virtual ~AM_ViewMan();
    AM_ViewMan(const AM_ViewMan&) = delete;
    AM_ViewMan& operator=(const AM_ViewMan&) = delete;

    // The object counter, incremented after each call.
    std::int32_t nextObjectId() { return objectCounter++; }

    // The colour of that name, or null; a null name answers the first colour.
    AM_Colour* findColour(const char* name) const;
    // Takes ownership: the colour is registered with the object host and appended.
    void addColour(AM_Colour* colour);

    // The graphic of that name anywhere in the graphics tree, or null.
    AM_Graphic* findGraphic(const char* name) const;
    // Takes ownership: the graphic is appended to the top level of the graphics tree.
    void addGraphic(AM_Graphic* graphic);
    AM_Graphic* getFirstGraphic() const { return graphics; }
    // A new offscreen context of the rectangle's size at the GUI scale, owned by the caller.
    std::unique_ptr<AM_Context> createOffscreenContext(const AM_Rect& rect);
    float getGuiScale() const { return guiScale; }
    void setGuiScale(float s) { guiScale = s; }

    void addUndo(AM_UndoObject* record) { undoHistory.addUndo(record); }
    AM_UndoHistory& getUndoHistory() { return undoHistory; }
    AM_ObjectHost& getObjectHost() { return objectHost; }
    // Reduced skin output: graphics leave out their size and scalable lines.
    bool isReducedOutput() const { return reducedOutput; }
    void setReducedOutput(bool on) { reducedOutput = on; }

    // Lines of the info display that drags fill in; null past the last line.
    static constexpr std::int32_t kInfoLines = 4;
    AM_InfoLine* getInfoLine(std::int32_t line)
    {
        return line >= 0 && line < kInfoLines ? &infoLines[line] : nullptr;
    }
    // Stores the line's state; the info display redraws the line from it.
    void setInfoLineState(std::int32_t line, std::int32_t state)
    {
        if (AM_InfoLine* l = getInfoLine(line)) l->state = state;
    }

    // --- the plug-in side -------------------------------------------------------------
    // Attaches the editor's door to the plug-in; the interface builds its tables for this
    // view manager at once. Not owned.
    void attachViewInterface(AM_View_Interface* viewInterface);
    AM_View_Interface* getViewInterface() const { return viewInterface; }
    // Set while the editor shuts down: changes arriving then are dropped.
    bool isClosing() const { return closing; }
    void setClosing(bool on) { closing = on; }
    // The top of the control tree that named messages are delivered into; not owned.
    AM_GuiObject* getRootView() const { return rootView; }
    void setRootView(AM_GuiObject* view) { rootView = view; }

    // A message addressed to "ViewMan".
    virtual void receiveCom(const char* subject, const char* body);
    // A message to every registered object whose kind bit is in the mask.
    virtual void notifyBoss(std::uint32_t mask, std::uint32_t message, std::int32_t argument, void* out);
    // A modulation source or selector changed: modulator displays need a refresh.
    virtual void modulatorParameterChanged(std::int32_t position);
    // The engine's activity light.
    virtual void setLedValue(float value);
    // Shows the editor page of that name ("#page2").
    virtual void selectPage(const char* pageName);
    // Shows a filled info line.
    virtual void showInfoLine(std::int32_t line);
    virtual void clearMidiLearnSelection();
    // 0 plain value texts, 1 the alternative text as secondary text, 2 the alternative alone.
    std::int32_t getParameterValuesPreference() const { return parameterValuesPreference; }
    void setParameterValuesPreference(std::int32_t value) { parameterValuesPreference = value; }
    // The preset list rereads its current preset's name on the next tick.
    bool isPresetRefreshPending() const { return presetRefresh; }
    void setPresetRefresh(bool on) { presetRefresh = on; }

private:
    AM_View_Interface* viewInterface = nullptr;
    AM_GuiObject* rootView = nullptr;
    bool closing = false;
    bool presetRefresh = false;
    std::int32_t parameterValuesPreference = 0;
    AM_ObjectHost objectHost{256};
    AM_UndoHistory undoHistory;
    AM_Colour* colours = nullptr;
    AM_Graphic* graphics = nullptr;
    float guiScale = 1.0f;
    std::int32_t objectCounter = 1;
    bool reducedOutput = false;
    AM_InfoLine infoLines[kInfoLines];
};
