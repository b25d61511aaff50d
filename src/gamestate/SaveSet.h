#pragma once

#include <cstdint>

#include "gamestate/SaveStore.h"

class NovelFileMgrInfo;
class AVGZEMManager;

// One game context's save set: a store in which the context's script state and
// presentation state are registered by name.
class SaveSet {
public:
    // Keys the store with the first stored key record.
    SaveSet();
    virtual ~SaveSet() = default;

    // ActivateAll of the store: script state first, then the presentation state.
    virtual void Activate();
    virtual void Register(NamedSavable* component, const char* name);
    virtual NamedSavable* Find(const char* name);
    virtual void Unregister(const char* name);

    // Belongs to context i: allocates its variables and registers its two components.
    void Bind(int i);
    // Clear of the store.
    void Clear();
    // Each returns a SaveResult. Write refreshes the picked variables first; slots carry
    // whatever the header blob holds. A failed Read, or a LoadFromSlot of a slot that is not
    // empty or does not exist, is told once on stderr with its file or slot and why.
    int Write(const char* name);
    int Read(const char* name);
    int SaveToSlot(int slot);
    int LoadFromSlot(int slot);
    // A zero-filled header blob of 4 bytes per pick.
    void AllocPickedVars();
    // Word k of the header blob := the value of pick k (0 for a pick naming no variable).
    void StorePickedVars();
    // The game variables of this context, or null.
    int32_t* GetVariables();

    SaveStore& Store() { return store_; }
    int Index() const { return index_; }

private:
    int index_ = 0;
    SaveStore store_;
};

// Context access: the objects of context 0 or 1 (i is taken as i & 1) and of the current one.
SaveSet* GetSaveSet(int i);
NovelFileMgrInfo* GetNovelFileMgrInfo(int i);
AVGZEMManager* GetAVGZEMManager(int i);
int GetCurContextIndex();
// Makes context i current without activating it (start-up).
void SetCurContextIndex(int i);
SaveSet* GetCurSaveSet();
NovelFileMgrInfo* GetCurNovelFileMgrInfo();
AVGZEMManager* GetCurAVGZEMManager();

// "save_" + n as three digits + ".sav", and the same joined to the program folder. Both
// build into one shared text that stays valid until the next call of either.
const char* GetSaveFileName(int32_t n);
const char* GetSaveFilePath(int32_t n);

// Saves write the current context; loads fill the other one and leave the running game
// untouched. Each returns a SaveResult.
int SaveCurContext(const char* name);
int LoadOtherContext(const char* name);
int SaveCurContextToSlot(int slot);
int LoadOtherContextFromSlot(int slot);
// The other context becomes current and is activated.
void SwapContext();
