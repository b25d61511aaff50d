#pragma once

#include <cstdint>
#include <list>

class FrameSignature;

// An object that takes part in every frame twice: prepared before the game logic runs and
// drawn inside the scene.
class RendererInterface {
public:
    virtual ~RendererInterface() = default;
    virtual int Init(int priority) = 0;
    virtual void Draw() = 0;
    virtual void Release() = 0;
    virtual void PrepareFrame() = 0;
};

// A renderer with a priority; the lowest priority is prepared and drawn first. A renderer
// stays registered until the program ends, so it must live as long as the list.
class Renderer : public RendererInterface {
public:
    // Leaves the list alone: nothing is ever removed from it.
    ~Renderer() override = default;
    // Stores the priority and registers the renderer (InsertRenderer). Returns 1.
    int Init(int priority) override;
    // Nothing in the base.
    void Draw() override;
    // Nothing in the base.
    void Release() override;

    // Adds what this frame's Draw would put on the screen to `signature`; false when the
    // renderer cannot tell (its frames are then always drawn). The base cannot tell.
    virtual bool SignFrame(FrameSignature& signature) const;

    // The priority, compared as unsigned (-1 is the largest).
    uint32_t Priority() const { return priority_; }

protected:
    uint32_t priority_ = 0;
};

// Renderers in ascending priority; equal priorities keep their order of registration. The
// list does not own them.
class RendererList {
public:
    // Inserts in front of the first renderer with a greater priority, else at the end.
    // Registering one object twice puts it in the list twice.
    void Insert(Renderer* renderer);
    // Renderer::PrepareFrame of every renderer, in list order.
    void PrepareAll();
    // Renderer::Draw of every renderer, in list order.
    void DrawAll();
    // Renderer::SignFrame of every renderer, in list order; false when any cannot tell.
    bool SignAll(FrameSignature& signature) const;

    const std::list<Renderer*>& Renderers() const { return renderers_; }

private:
    std::list<Renderer*> renderers_;
};

// The one renderer list of the program.
RendererList& GetRendererList();
// Registers a renderer in the program's list by its priority.
void InsertRenderer(Renderer* renderer);
// Called each frame after the input poll, before the tasks run.
void PrepareRenderers();
// Called each frame inside the scene.
void DrawRenderers();
