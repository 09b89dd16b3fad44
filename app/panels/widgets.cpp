#include "app/panels/widgets.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/panels/combo_width.h"
#include "app/panels/edit_limits.h"
#include "app/panels/elide_text.h"
#include "app/panels/heading_font.h"
#include "app/panels/translate.h"
#include "app/panels/widgets_internal.h"
#include "jobs/config_keys.h"

namespace cvl {

namespace {
// Hover delay before a tooltip shows, in seconds.
constexpr float kTooltipDelay = 0.15f;
const ImVec4 kBrandColour{0.35f, 0.85f, 0.82f, 1};
}

void brandTitle(const char* version)
{
    if (headingFont) ImGui::PushFont(headingFont);
    ImGui::TextColored(kBrandColour, "Corvel");
    ImGui::SameLine();
    if (version)
        ImGui::TextDisabled("Studio %s", version);
    else
        ImGui::TextDisabled("Studio");
    if (headingFont) ImGui::PopFont();
}

std::string comboPreview(const std::string& key, const std::vector<ComboItem>& items)
{
    const std::string* shown = &key;
    for (const auto& item : items)
        if (item.first == key) shown = &item.second;
    return *shown;
}

namespace {

// Places the next combo for its widest text (the items and the preview) and
// returns the label to begin it with: hidden when the label went above it.
std::string placeCombo(const char* label, const std::string& preview, const std::vector<ComboItem>& items)
{
    const ImGuiStyle& style = ImGui::GetStyle();
    float widest = ImGui::CalcTextSize(preview.c_str()).x;
    for (const auto& item : items) widest = std::max(widest, ImGui::CalcTextSize(item.second.c_str()).x);
    const float shownLabel = ImGui::CalcTextSize(label, nullptr, true).x;
    const ComboPlace place =
        comboPlace(widest + 2 * style.FramePadding.x + ImGui::GetFrameHeight(), ImGui::CalcItemWidth(),
                   ImGui::GetContentRegionAvail().x, shownLabel > 0 ? shownLabel + style.ItemInnerSpacing.x : 0);
    std::string begun = label;
    if (place.labelAbove) {
        ImGui::TextUnformatted(label, ImGui::FindRenderedTextEnd(label));
        begun.insert(0, "##");
    }
    ImGui::SetNextItemWidth(place.width);
    return begun;
}

} // namespace

bool keyCombo(const char* label, std::string& key, const std::vector<ComboItem>& items)
{
    bool changed = false;
    const std::string preview = comboPreview(key, items);
    const std::string shownLabel = placeCombo(label, preview, items);
    if (ImGui::BeginCombo(shownLabel.c_str(), preview.c_str())) {
        for (size_t i = 0; i < items.size(); ++i) {
            ImGui::PushID(static_cast<int>(i));
            const bool current = items[i].first == key;
            if (ImGui::Selectable(items[i].second.c_str(), current)) {
                key = items[i].first;
                changed = true;
            }
            if (current) ImGui::SetItemDefaultFocus();
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    return changed;
}

ButtonPairLayout buttonPairLayout(const char* labelA, const char* labelB)
{
    const ImGuiStyle& style = ImGui::GetStyle();
    const float full = ImGui::GetContentRegionAvail().x;
    const float half = (full - style.ItemSpacing.x) / 2;
    const float needed = std::max(ImGui::CalcTextSize(labelA).x, ImGui::CalcTextSize(labelB).x) + 2 * style.FramePadding.x;
    return needed <= half ? ButtonPairLayout{half, true} : ButtonPairLayout{full, false};
}

std::string elidedText(std::string_view text, float width)
{
    return elideToWidth(text, width, [](std::string_view s) { return ImGui::CalcTextSize(s.data(), s.data() + s.size()).x; });
}

void sectionHeading(const char* spanishTitle)
{
    ImGui::Dummy(ImVec2(0, 4));
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.45f, 0.82f, 0.80f, 1));
    ImGui::TextUnformatted(translate(spanishTitle));
    ImGui::PopStyleColor();
    // The line continues the title to the right edge, centred on the text.
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    const float y = std::floor((min.y + max.y) * 0.5f);
    if (right > max.x + 6)
        ImGui::GetWindowDrawList()->AddLine(ImVec2(max.x + 6, y), ImVec2(right, y),
                                            ImGui::GetColorU32(ImGuiCol_Separator));
}

void delayedTooltip(const char* spanishText)
{
    if (!ImGui::IsItemHovered()) return;
    ImGuiContext& g = *GImGui;
    // Items without an id of their own (plain text) show at once.
    if (g.HoveredId != 0 && g.HoveredIdTimer < kTooltipDelay) return;
    ImGui::BeginTooltip();
    ImGui::TextUnformatted(translate(spanishText));
    ImGui::EndTooltip();
}

namespace internal {
std::function<void(const std::string&, float, float, float, float)> numberFieldDrawn;
} // namespace internal

namespace {

// A field being typed in: the text ImGui holds for it, and the text it
// started from.
struct TypedText {
    std::string initial;
    std::string text;
    int frame = 0;   // last frame the text was read
};

// Keyed by the field's id; at most a few live at once (Tab can start the
// next field's typing before the last one is seen ending).
std::unordered_map<ImGuiID, TypedText> typedTexts;
// An integer field's value as typed so far.
struct HeldInt {
    int value = 0;
    int frame = 0;
};
std::unordered_map<ImGuiID, HeldInt> heldInts;
// Notes of drags still going on, and notes due for the log.
std::unordered_map<ImGuiID, std::vector<std::string>> dragNotes;
std::vector<std::string> dueNotes;

// The field is taking typed text now: a drag or slider turned into a text
// field, or an input's own text field.
bool typingIn(ImGuiID item)
{
    const ImGuiContext& g = *GImGui;
    return item != 0 && g.ActiveId == item && (g.TempInputId == item || g.InputTextState.ID == item);
}

std::string textOfInput()
{
    const ImGuiInputTextState& state = GImGui->InputTextState;
    if (state.TextW.Data == nullptr) return {};
    char text[256];
    ImTextStrToUtf8(text, sizeof text, state.TextW.Data, state.TextW.Data + state.CurLenW);
    return text;
}

// The label as shown: up to a "##".
std::string shownLabel(const char* label)
{
    const std::string_view l = label;
    return std::string(l.substr(0, l.find("##")));
}

void reportField(const std::string& name)
{
    if (!internal::numberFieldDrawn || !ImGui::IsItemVisible()) return;
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    internal::numberFieldDrawn(name, min.x, min.y, max.x, max.y);
}

// A session that was read in this frame or the one before is still the edit
// the user just left; an older one belongs to a field that vanished.
bool recent(int frame)
{
    return frame >= ImGui::GetFrameCount() - 1;
}

FieldEdit finishTyping(FieldEdit edit, const TypedText& typed, double shown, const std::string& name)
{
    edit.ended = true;
    if (trim(typed.text) == trim(typed.initial)) return edit;
    const std::optional<double> v = readTypedNumber(typed.text);
    if (!v) {
        dueNotes.push_back(notANumberNote(name, trim(typed.text), shown));
        return edit;
    }
    edit.edited = edit.typed = true;
    edit.value = *v;
    return edit;
}

void releaseDragNotes(ImGuiID id)
{
    auto it = dragNotes.find(id);
    if (it == dragNotes.end()) return;
    dueNotes.insert(dueNotes.end(), it->second.begin(), it->second.end());
    dragNotes.erase(it);
}

// An integer widget drawn over a held copy: `draw` returns true on a change.
template <class Draw>
bool heldIntField(const char* label, int& value, Draw draw)
{
    // GetID would keep an active field alive before its own group begins,
    // which hides the field's edit from the group.
    const ImGuiID key = ImGui::GetCurrentWindow()->GetIDNoKeepAlive(label);
    auto it = heldInts.find(key);
    const bool holding = it != heldInts.end() && recent(it->second.frame);
    int v = holding ? it->second.value : value;
    if (it != heldInts.end()) heldInts.erase(it);
    const bool changed = draw(&v);
    reportField(shownLabel(label));
    if (typingIn(ImGui::GetItemID())) {
        heldInts[key] = {v, ImGui::GetFrameCount()};
        return false;
    }
    if ((!holding && !changed) || v == value) return false;
    value = v;
    return true;
}

} // namespace

FieldEdit dragField(const char* label, double shown, float speed, const char* format, const double* lo,
                    const double* hi, const char* name)
{
    double v = shown;
    const bool changed = ImGui::DragScalar(label, ImGuiDataType_Double, &v, speed, lo, hi, format);
    FieldEdit edit;
    edit.id = ImGui::GetItemID();
    const std::string shownName = name ? name : shownLabel(label);
    reportField(shownName);
    const bool ownsText = GImGui->InputTextState.ID == edit.id;
    auto it = typedTexts.find(edit.id);
    if (typingIn(edit.id)) {
        TypedText& typed = typedTexts[edit.id];
        if (it == typedTexts.end()) {
            const char* initial = GImGui->InputTextState.InitialTextA.Data;
            typed.initial = initial ? initial : "";
        }
        typed.text = textOfInput();
        typed.frame = ImGui::GetFrameCount();
        return edit;
    }
    if (it != typedTexts.end()) {
        TypedText typed = std::move(it->second);
        typedTexts.erase(it);
        if (recent(typed.frame)) {
            if (ownsText) {
                // Left in this frame: Escape takes the text back, Return or a click keeps it.
                const bool escaped = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
                typed.text = escaped ? typed.initial : textOfInput();
            }
            return finishTyping(edit, typed, shown, shownName);
        }
    }
    edit.ended = ImGui::IsItemDeactivated();
    if (changed && std::isfinite(v)) {
        edit.edited = true;
        edit.value = v;
    }
    if (edit.ended) releaseDragNotes(edit.id);
    return edit;
}

void noteFieldEdit(const FieldEdit& edit, std::vector<std::string> notes)
{
    if (edit.typed || edit.ended) {
        dueNotes.insert(dueNotes.end(), notes.begin(), notes.end());
        return;
    }
    if (notes.empty())
        dragNotes.erase(edit.id);
    else
        dragNotes[edit.id] = std::move(notes);
}

std::vector<std::string> takeFieldNotes()
{
    return std::exchange(dueNotes, {});
}

bool dragDouble(const char* label, double& value, float speed, double lo, double hi, const char* format)
{
    const FieldEdit edit = dragField(label, value, speed, format, &lo, &hi);
    if (!edit.edited) return false;
    const double v = std::clamp(edit.value, lo, hi);
    if (v == value) return false;
    value = v;
    return true;
}

bool inputIntField(const char* label, int& value, int step, int fastStep)
{
    return heldIntField(label, value, [&](int* v) { return ImGui::InputInt(label, v, step, fastStep); });
}

bool sliderIntField(const char* label, int& value, int lo, int hi)
{
    return heldIntField(label, value, [&](int* v) {
        return ImGui::SliderInt(label, v, lo, hi, "%d", ImGuiSliderFlags_AlwaysClamp);
    });
}

} // namespace cvl
