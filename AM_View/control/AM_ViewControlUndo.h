#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "AM_View/graphics/AM_Rect.h"
#include "AM_View/objects/AM_UndoObject.h"

class AM_ViewControl;
class AM_ViewMan;
struct AM_ParamInfo;

// The undo records of the control base: one parameter (by definition or through a
// control's port), a control's bounds, and a control's removal from the tree (the whole
// sound's record is AM_ViewControl_StateUndo).
// Each captures its before state when its group opens and its after state when the group
// closes; the history owns them from the moment they are added. GUI thread only.

// One engine parameter's value, or its data block for parameters of the block kind (4).
// Parameters of kinds 3 and 6 up are not captured: they restore nothing.
class AM_ViewControl_ParameterUndo : public AM_UndoObject
{
public:
    // `reveal` (may be null) is shown again on undo and redo.
    AM_ViewControl_ParameterUndo(AM_ViewMan* viewMan, const char* text, const AM_ParamInfo* parameter,
                                 AM_ViewControl* reveal);
    bool captureAfter() override;
    void undo() override;
    void redo() override;
    std::string getDetail() const;

    static constexpr std::uint32_t kBlockKind = 4;
    // Kinds 0, 1, 2 and 5 hold one value.
    static bool isValueKind(std::uint32_t kind) { return kind <= 2 || kind == 5; }

protected:
    // For the port record, whose parameter is read from the port each time.
    AM_ViewControl_ParameterUndo(AM_ViewMan* viewMan, const char* text, AM_ViewControl* reveal);
    void captureOld();
    virtual const AM_ParamInfo* parameter() const { return definition; }
    // The value the step ended with; the port record takes the port's stored value.
    virtual float currentValue(const AM_ParamInfo& p) const;
    void apply(float value, const std::vector<std::uint8_t>& block);
    std::int32_t blockLength(const AM_ParamInfo& p) const;

    AM_ViewMan* viewMan = nullptr;
    const AM_ParamInfo* definition = nullptr;
    AM_ViewControl* reveal = nullptr;
    float oldValue = 0.0f;
    float newValue = 0.0f;
    std::vector<std::uint8_t> oldBlock;
    std::vector<std::uint8_t> newBlock;
};

// The parameter connected to one port of a control, looked up through the port whenever
// the record needs it (a rebinding of the port between edit and undo is followed).
class AM_ViewControl_ParameterUndoPort : public AM_ViewControl_ParameterUndo
{
public:
    AM_ViewControl_ParameterUndoPort(AM_ViewMan* viewMan, const char* text, std::uint32_t port,
                                     AM_ViewControl* control);

protected:
    const AM_ParamInfo* parameter() const override;
    float currentValue(const AM_ParamInfo& p) const override;

private:
    std::uint32_t port = 0;
};

// A control's position, or position and size with the resize flag.
class AM_ViewControl_BoundsUndo : public AM_UndoObject
{
public:
    AM_ViewControl_BoundsUndo(AM_ViewControl* control, const char* text, std::int32_t resize);
    bool captureAfter() override;
    void undo() override { restore(oldBounds); }
    void redo() override { restore(newBounds); }

private:
    void restore(const AM_Rect& target);

    AM_ViewControl* control = nullptr;
    AM_Rect oldBounds;
    AM_Rect newBounds;
    std::int32_t resize = 0;
};

// A control's removal. The control stays in the tree until its group closes; while the
// record is done the removed control (with its subtree) belongs to the record, after
// undo it belongs to the tree again.
class AM_ViewControl_DeleteUndo : public AM_UndoObject
{
public:
    AM_ViewControl_DeleteUndo(const char* text, AM_ViewControl* control);
    ~AM_ViewControl_DeleteUndo() override;
    bool captureAfter() override;
    void undo() override;
    void redo() override { removeFromTree(); }

private:
    void removeFromTree();

    AM_ViewControl* control = nullptr;
    AM_ViewControl* parent = nullptr;
    AM_ViewControl* previous = nullptr;
    bool removed = false;
};
