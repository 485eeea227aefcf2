#include "browser/Listing.h"

#include <QString>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace zelvane::browser {

namespace {

using netclient::BufferHandle;
using netclient::ContextHandle;

// The classes a container is listed by, in the order their groups appear.
struct ListedClass {
    const char* className;
    std::string_view label;  // as failure messages name the class
    ObjectKind kind;
};

constexpr std::array<ListedClass, 4> kListedClasses{{
    {"Country", "Country", okCountry},
    {"Organization", "Organization", okOrganization},
    {"Organizational Unit", "OU", okOrgUnit},
    {"User", "User", okUser},
}};

ContextHandle ContextOf(const DirectoryState& state) {
    return state.DirContext.value_or(netclient::kNoContext);
}

// "[Root]" in any mixture of case of the letters a to z.
bool IsRootName(std::string_view name) {
    constexpr std::string_view kRoot = netclient::kRootName;
    if (name.size() != kRoot.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        auto lower = [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        };
        if (lower(name[i]) != lower(kRoot[i])) return false;
    }
    return true;
}

// A name buffer as the client filled it, read up to its NUL; a buffer the
// client left unterminated is cut at its last byte.
std::string_view NameIn(std::array<char, netclient::kNameRoom>& buffer) {
    buffer.back() = '\0';
    return {buffer.data(), std::strlen(buffer.data())};
}

// The way out of a failed step: the default cursor before the box, so the
// operator is not left with an hourglass over it.
void Report(platform::UserInterface& ui, std::string_view text) {
    ui.SetCursor(platform::crDefault);
    ui.ShowError(text);
}

}  // namespace

bool ReadNamesFromBuffer(Browser& browser, BufferHandle buffer, const KindTag& tag) {
    DirectoryState& state = browser.state;
    const ContextHandle context = ContextOf(state);

    std::int32_t count = 0;
    state.LastStatus = browser.client.NWDSGetObjectCount(context, buffer, &count);
    if (state.LastStatus != netclient::kSuccess) {
        Report(browser.ui, "NWDSGetObjectCount failed.");
        return false;
    }

    for (std::int32_t i = 0; i < count; ++i) {
        std::array<char, netclient::kNameRoom> typedName{};
        std::uint32_t attributeCount = 0;
        netclient::ObjectInfo info;
        state.LastStatus = browser.client.NWDSGetObjectName(
            context, buffer, typedName.data(), typedName.size(), &attributeCount, &info);
        if (state.LastStatus != netclient::kSuccess) {
            Report(browser.ui, "NWDSGetObjectName failed.");
            return false;
        }
        NameIn(typedName);

        std::array<char, netclient::kNameRoom> typelessName{};
        state.LastStatus = browser.client.NWDSRemoveAllTypes(
            context, typedName.data(), typelessName.data(), typelessName.size());
        if (state.LastStatus != netclient::kSuccess) {
            Report(browser.ui, "NWDSRemoveAllTypes failed.");
            return false;
        }
        const std::string_view name = NameIn(typelessName);
        browser.pendingNames.Add(
            QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())), &tag);
    }
    return true;
}

void FillObjectList(Browser& browser) {
    DirectoryState& state = browser.state;
    platform::UserInterface& ui = browser.ui;
    ui.SetCursor(platform::crHourGlass);

    BufferHandle buffer = 0;
    state.LastStatus = browser.client.NWDSAllocBuf(netclient::kResultBufferSize, &buffer);
    if (state.LastStatus != netclient::kSuccess) {
        browser.pendingNames.Clear();
        Report(ui, "NWDSAllocBuf failed.");
        return;
    }

    // Terminated copies: the listing passes them to the client and quotes
    // them in its messages.
    const std::string current(ContextText(state.currentContext));
    const std::string local(ContextText(state.localContext));
    const ContextHandle context = ContextOf(state);

    if (!IsRootName(current))
        browser.NDSObjectList.Append(QStringLiteral(".."), &browser.tags.For(okParent));

    for (const ListedClass& listed : kListedClasses) {
        const KindTag& tag = browser.tags.For(listed.kind);
        std::int32_t iteration = netclient::kNoMoreIterations;
        do {
            state.LastStatus = browser.client.NWDSListByClassAndName(
                context, current.c_str(), listed.className, nullptr, &iteration, buffer);
            if (state.LastStatus != netclient::kSuccess) {
                browser.pendingNames.Clear();
                Report(ui, "NWDSListByClassAndName " + std::string(listed.label) + " failed [" +
                               std::to_string(state.LastStatus) + "].  currentContext [" + current +
                               "].   localContext [" + local + "].");
                browser.client.FreeBuffer(buffer);
                return;
            }
            if (!ReadNamesFromBuffer(browser, buffer, tag)) {
                browser.pendingNames.Clear();
                browser.client.FreeBuffer(buffer);
                return;
            }
        } while (iteration != netclient::kNoMoreIterations);
        // The class is complete: it reaches the list as one sorted block.
        browser.NDSObjectList.AppendBlock(browser.pendingNames.TakeSorted());
    }

    browser.client.FreeBuffer(buffer);
    ui.SetCursor(platform::crDefault);
}

}  // namespace zelvane::browser
