/*
 * Each tick reads the slot's displays, compares them with what the last tick saw and calls
 * recolour() when something differs or the countdown has run out. recolour() finds the assigner
 * for the source, takes a colour from it and paints the pane's displays, labels and sliders. The
 * two share source and via: update() compares against them, recolour() stores them. Painting goes
 * from general to special, so the later overrides for an unset source or via win.
 */
#include "AM_View/Controls/modulation/ModMatrixPaneObserver.h"

#include <cstring>

#include "AM_View/control/AM_ControlTreeVisit.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/values/AM_View_Display.h"
#include "AM_View/Controls/text/AM_View_Label.h"
#include "AM_View/Controls/modulation/AM_View_ModAssigner.h"
#include "AM_View/Controls/values/AM_View_Slider.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// Values and data the slot shows: their changes are watched.
bool isWatchedKind(const AM_ParamInfo& p)
{
    // Passes when bit 0 or bit 2 is set: 1, 4 and 6 pass, 2 and 8 do not.
    return (p.kindLow() & 5u) != 0;
}

std::int32_t portValue(AM_ViewControl& c)
{
    // The qualified call uses the base class's getValue() even where a derived control overrides
    // it; the cast drops any fraction.
    return static_cast<std::int32_t>(c.AM_ViewControl::getValue(0));
}

bool named(const AM_ParamInfo* p, const char* name)
{
    return p && std::strcmp(p->shortName, name) == 0;
}
} // namespace

void ModMatrixPaneObserver::update()
{
    if (!pane || !pane->getFirstChild()) return;
    // These stand when the pane has no such selector: no source, no via.
    std::int32_t shownSource = -1, shownVia = 0;
    bool changed = false;
    std::size_t next = 0;
    forEachOfType<AM_View_Display>(pane->getFirstChild(),
                                   [&](AM_View_Display* d)
                                   {
                                       const AM_ParamInfo* p = d->getParamInfo(0);
                                       if (!p) return;
                                       const std::int32_t v = portValue(*d);
                                       if ((p->flags & kParam_ModSourceSelector) && named(p, "Source"))
                                           shownSource = v;
                                       if ((p->flags & kParam_ModSourceSelector) && named(p, "Via"))
                                           shownVia = v;
                                       if (isWatchedKind(*p))
                                       {
                                           // Cells are handed out in visiting order. The index
                                           // stops at the last cell, so a fifth watched display
                                           // shares it instead of writing past the array.
                                           std::int32_t& w =
                                               watched[std::min<std::size_t>(next++, watched.size() - 1)];
                                           if (w != v) changed = true;
                                           w = v;
                                       }
                                   });
    const bool nowVisible = pane->isVisible(false);
    // Only visible ticks count, so a hidden pane does not use up its countdown. After a reset to
    // 25, the 25th visible tick brings it to 0 and recolours even if nothing else changed.
    if (nowVisible) --countdown;
    if (countdown < 1 || nowVisible != visible || shownSource != source || shownVia != via || changed)
    {
        recolour(shownSource, shownVia);
        countdown = 25;
    }
    visible = nowVisible;
}

void ModMatrixPaneObserver::recolour(std::int32_t newSource, std::int32_t newVia)
{
    // Stored before the view manager check, while via and colour are stored only once a colour has
    // been looked up.
    source = newSource;
    AM_ViewMan* vm = pane ? pane->getViewMan() : nullptr;
    if (!vm) return;
    // Recolouring is no edit: while it runs no colour change is passed on to the controls
    // that follow a slot control as their prototype. The switch is back as it was after.
    struct EditNotificationPause
    {
        AM_ViewMan& vm;
        // Members are initialised in declaration order, so vm has to stay above this one. The old
        // state is read here before the constructor body switches notification off, and the
        // destructor restores it on the early returns too.
        const bool was = vm.getEditNotification();
        explicit EditNotificationPause(AM_ViewMan& v) : vm(v) { vm.setEditNotification(false); }
        ~EditNotificationPause() { vm.setEditNotification(was); }
    } pause{*vm};
    // The assigner's own colours come first, then the two named ones; null is returned only when
    // all four are absent.
    auto colourOf = [vm](AM_View_ModAssigner* a) -> AM_Colour*
    {
        if (AM_Colour* c = a->getColour(AM_View_ModAssigner::kColourBeamHighlight)) return c;
        if (AM_Colour* c = a->getColour(AM_View_ModAssigner::kColourMod)) return c;
        if (AM_Colour* c = vm->findColour("ModMatrixBeamOver")) return c;
        if (AM_Colour* c = vm->findColour("white")) return c;
        AM_STD::logPrintf("No ModColour found");
        return nullptr;
    };
    AM_Colour* found = nullptr;
    // The cached assigner is asked again for its source index, so the whole control tree is
    // searched only when it no longer matches.
    if (sourceControl && sourceControl->findModSourceIndex() == source)
        found = colourOf(sourceControl);
    else
    {
        sourceControl = nullptr;
        forEachOfType<AM_View_ModAssigner>(vm->getRootControl(),
                                           [&](AM_View_ModAssigner* a)
                                           {
                                               // The visit goes on after a hit, so this test makes
                                               // the first match win.
                                               if (!sourceControl && a->findModSourceIndex() == source)
                                                   sourceControl = a;
                                           });
        if (sourceControl) found = colourOf(sourceControl);
    }
    // Ends a countdown call that found nothing new before any painting. via starts at -2, so a
    // first call with via 0 gets past even when no colour was found.
    if (found == colour && newVia == via) return;
    via = newVia;
    colour = found;
    // colour keeps what was found, even where "invisible" is painted instead because the source is
    // below 1.
    AM_Colour* applied = !found || source < 1 ? vm->findColour("invisible") : found;
    AM_Colour* fallback = vm->findColour("ModColour_Default");
    if (!fallback) fallback = vm->findColour("grey60");
    AM_Colour* grey = vm->findColour("grey60");
    AM_Colour* invisible = vm->findColour("invisible");
    if (!applied || !pane->getFirstChild()) return;
    auto paintTwo = [applied](AM_ViewControl& c)
    {
        // Colour 1 follows only if it equals colour 2, so this comparison has to come before
        // colour 2 is set. With both grey, both change; with white and grey, the white stays.
        if (c.getColour(2) == c.getColour(1)) c.setColour(applied, 1);
        c.setColour(applied, 2);
    };
    forEachOfType<AM_View_Display>(pane->getFirstChild(),
                                   [&](AM_View_Display* d)
                                   {
                                       if (!d->getColour(2)) return;
                                       paintTwo(*d);
                                       const AM_ParamInfo* p = d->getParamInfo(0);
                                       // With source 0 the display was just painted "invisible"; a
                                       // value above 1 brings it back in the fallback colour. A
                                       // value of exactly 1.0 stays invisible.
                                       if (source == 0 && p && isWatchedKind(*p) &&
                                           d->AM_ViewControl::getValue(0) > 1.0f && fallback)
                                           d->setColour(fallback, 2);
                                       // Comes last, so an unset Via display ends up grey whatever
                                       // was painted before.
                                       if (via < 1 && named(p, "Via") && grey) d->setColour(grey, 2);
                                   });
    forEachOfType<AM_View_Label>(pane->getFirstChild(), [&](AM_View_Label* l) { l->setColour(applied, 1); });
    forEachOfType<AM_View_Slider>(pane->getFirstChild(),
                                  [&](AM_View_Slider* s)
                                  {
                                      paintTwo(*s);
                                      // The via depth has nothing to scale without a via, so its
                                      // slider's colour 2 is hidden after the general painting.
                                      if (via < 1 && named(s->getParamInfo(0), "ViaDpt") && invisible)
                                          s->setColour(invisible, 2);
                                  });
}
