/*
 * Builds a GL program from a variant: a prologue of defines and the shader sources are joined,
 * compiled and linked, then uniform locations are read and sampler units set. The constructor does
 * it all at once. LinkInBackground hands compile and link to an upload job, and Finish does the
 * remainder on the main context. The two threads share a Background record whose atomic state
 * settles which of them does the work, so the program is compiled once and not deleted while a job
 * uses it.
 */
#include "Engine/Rendering/Detail/ShaderProgram.h"

#include "Engine/Rendering/Detail/DeviceCore.h"
#include "Engine/Rendering/Detail/ShaderSources.h"
#include "Engine/Rendering/Detail/UploadQueue.h"

#include <atomic>
#include <exception>
#include <string>
#include <vector>

namespace Engine::Detail {

namespace {

// Same order as the Uniform enum: Complete stores the location of name i at index i, and Location
// reads it by enum value. An entry inserted in one list but not at the same place in the other
// shifts those after it onto wrong uniforms.
constexpr std::array<const char*, static_cast<std::size_t>(Uniform::Count)> uniformNames = {
    "uModel",
    "uNormalMatrix",
    "uViewProj",
    "uBones",
    "uOutlineMode",
    "uOutlineWidth",
    "uOutlineMaxDistance",
    "uMainTex",
    "uMainTexST",
    "uColor",
    "uCutoff",
    "uAlphaMode",
    "uShadeTex",
    "uEmissionMap",
    "uRimTex",
    "uShadeColor",
    "uEmissionColor",
    "uRimColor",
    "uShadeShift",
    "uShadeToony",
    "uRimFresnelPower",
    "uRimLift",
    "uRimLightingMix",
    "uLightDir",
    "uLightColor",
    "uCameraPos",
    "uOutlineColor",
    "uOutlineColorMode",
    "uOutlineLightingMix",
    "uTime",
    "uView",
    "uAmbientSky",
    "uAmbientGround",
    "uReceiveShadowRate",
    "uShadingGradeRate",
    "uShadingShiftScale",
    "uLightColorAttenuation",
    "uIndirectLightIntensity",
    "uBumpScale",
    "uSphereAddColor",
    "uUvAnimation",
    "uMetallic",
    "uRoughness",
    "uOcclusionStrength",
    "uSphereAdd",
    "uNormalMap",
    "uOutlineWidthTex",
    "uUvAnimMask",
    "uShadingGradeTex",
    "uReceiveShadowTex",
    "uShadingShiftTex",
    "uMetallicRoughnessTex",
    "uOcclusionTex",
    "uRect",
    "uUvRect",
    "uTargetSize",
    "uTexture",
    "uProjection",
};

// Builds the text that goes in front of both shaders of a variant, so the two agree on which
// inputs and outputs exist. A skinned, cut-out Unlit variant gets the version line, then UNLIT,
// SKINNED and CUTOUT; Toon has no define of its own.
std::string Prologue(ProgramVariant v) {
    struct Define {
        ProgramFeature feature;
        const char* text;
    };
    static constexpr Define defines[] = {
        {FeatureSkinned, "#define SKINNED 1\n"},
        {FeatureCutout, "#define CUTOUT 1\n"},
        {FeatureOutline, "#define OUTLINE 1\n"},
        {FeatureEmission, "#define EMISSION 1\n"},
        {FeatureRim, "#define RIM 1\n"},
        {FeatureNormalMap, "#define NORMAL_MAP 1\n"},
        {FeatureMatcap, "#define MATCAP 1\n"},
        {FeatureUvAnimation, "#define UV_ANIMATION 1\n"},
        {FeatureOutlineWidthMap, "#define OUTLINE_WIDTH_MAP 1\n"},
        {FeatureShadeMasks, "#define SHADE_MASKS 1\n"},
        {FeatureMetallicRoughnessMap, "#define METALLIC_ROUGHNESS_MAP 1\n"},
        {FeatureOcclusionMap, "#define OCCLUSION_MAP 1\n"},
        {FeatureShadeFromMain, "#define SHADE_FROM_MAIN 1\n"},
        {FeatureRimMap, "#define RIM_MAP 1\n"},
    };
    // GLSL ES 3.00 accepts the version directive only at the very start of the source, so it comes
    // before the defines.
    std::string s = "#version 300 es\n";
    if (v.kind == ProgramKind::Unlit) s += "#define UNLIT 1\n";
    if (v.kind == ProgramKind::Pbr) s += "#define PBR 1\n";
    for (const Define& d : defines)
        if (v.Has(d.feature)) s += d.text;
    return s;
}

// Returns the failure's message, empty when the shader compiles.
std::string CompileInto(GLuint shader, const std::string& source, const char* what) {
    const char* text = source.c_str();
    GL_CALL(glShaderSource(shader, 1, &text, nullptr));
    GL_CALL(glCompileShader(shader));
    GLint ok = 0;
    GL_CALL(glGetShaderiv(shader, GL_COMPILE_STATUS, &ok));
    if (ok) return {};
    GLint length = 0;
    GL_CALL(glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length));
    // At least one zeroed byte, so log.data() is a terminated string even when GL has no log to
    // give.
    std::vector<char> log(static_cast<std::size_t>(length > 0 ? length : 1));
    GL_CALL(glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data()));
    return std::string(what) + " shader does not compile: " + log.data();
}

// Compiles the variant's shaders and links them into `program` on the current context, on
// either thread. Returns a compile failure's message; empty, the link status tells the rest.
std::string CompileAndLink(GLuint program, ProgramVariant variant) {
    std::string_view vs, fs;
    switch (variant.kind) {
    // Toon and Unlit use the same sources; the UNLIT define from Prologue tells them apart.
    case ProgramKind::Toon:
    case ProgramKind::Unlit:
        vs = SceneVertexSource();
        fs = ToonFragmentSource();
        break;
    case ProgramKind::Pbr:
        vs = SceneVertexSource();
        fs = PbrFragmentSource();
        break;
    case ProgramKind::UiImage:
        vs = UiVertexSource();
        fs = UiFragmentSource();
        break;
    case ProgramKind::Gui:
        vs = GuiVertexSource();
        fs = GuiFragmentSource();
        break;
    }
    const std::string prologue = Prologue(variant);
    const bool scene =
        variant.kind == ProgramKind::Toon || variant.kind == ProgramKind::Unlit || variant.kind == ProgramKind::Pbr;
    // The prologue comes first so that the #ifdef lines in the sources see its defines. The common
    // scene part precedes the fragment source because GLSL needs functions and uniforms declared
    // before their use.
    const std::string vertexSource = prologue + std::string(vs);
    const std::string fragmentSource =
        prologue + (scene ? std::string(SceneFragmentCommonSource()) : std::string()) + std::string(fs);

    // Plain names rather than GlObjects: they live within this call, on whichever context is current.
    const GLuint vertex = GL_RESULT(glCreateShader(GL_VERTEX_SHADER));
    const GLuint fragment = GL_RESULT(glCreateShader(GL_FRAGMENT_SHADER));
    // glCreateShader returns 0 on failure. From here the first error skips the later steps but
    // still reaches the deletes at the end.
    std::string error = vertex && fragment ? std::string() : "GL could not make a shader";
    if (error.empty()) error = CompileInto(vertex, vertexSource, "vertex");
    if (error.empty()) error = CompileInto(fragment, fragmentSource, "fragment");
    if (error.empty()) {
        GL_CALL(glAttachShader(program, vertex));
        GL_CALL(glAttachShader(program, fragment));
        GL_CALL(glLinkProgram(program));
        // GL keeps a deleted shader alive while it is attached, so detaching after the link lets
        // the deletes below free it at once. The linked program no longer needs it.
        GL_CALL(glDetachShader(program, vertex));
        GL_CALL(glDetachShader(program, fragment));
    }
    if (vertex) GL_CALL(glDeleteShader(vertex));
    if (fragment) GL_CALL(glDeleteShader(fragment));
    return error;
}

} // namespace

// What the main thread and an upload thread share of one background link.
struct ShaderProgram::Background {
    enum State : int {
        Queued,     // the job has not begun: the main thread may take the work
        Running,    // the job compiles and links
        Linked,     // the job is done; compileError tells how it went
        LeftToMain, // the job found no context
        Taken,      // the main thread took the work (or dropped it): the job does nothing
    };
    GLuint program = 0;
    ProgramVariant variant;
    std::string compileError; // the job's, read once `state` is Linked
    // Queued is left once, by compare-exchange: whichever thread wins it owns the work, and the
    // other sees what it became.
    std::atomic<int> state{Queued};

    int TakeOrAwait();
};

ShaderProgram::ShaderProgram(DeviceCore& core, ProgramVariant variant)
    : program_(GlObject::Make(core, GlObjectKind::Program, true)) {
    // A throw from here leaves the constructor, and the program_ member, already built, is
    // destroyed with it.
    Complete(core, CompileAndLink(program_.Name(), variant));
}

std::unique_ptr<ShaderProgram> ShaderProgram::LinkInBackground(DeviceCore& core, UploadQueue& uploads,
                                                               ProgramVariant variant) {
    // Plain new, because std::make_unique cannot reach the private constructor.
    std::unique_ptr<ShaderProgram> p(new ShaderProgram(GlObject::Make(core, GlObjectKind::Program, true)));
    // Shared, because the job may run after the ShaderProgram is gone; it then still finds a valid
    // record, with state Taken, and returns.
    auto b = std::make_shared<Background>();
    b->program = p->Name();
    b->variant = variant;
    p->background_ = b;
    uploads.Submit([b](bool contextCurrent) {
        int expected = Background::Queued;
        // Claims the work in one step. If the main thread already took it, the exchange fails and
        // the job touches no GL. Without a context it records LeftToMain, so Finish compiles
        // instead.
        if (!b->state.compare_exchange_strong(expected, contextCurrent ? Background::Running : Background::LeftToMain,
                                              std::memory_order_acq_rel))
            return;
        if (contextCurrent) {
            try {
                b->compileError = CompileAndLink(b->program, b->variant);
            } catch (const std::exception& e) {
                // The state still becomes Linked below, so a waiting thread wakes and Complete
                // throws this message there.
                b->compileError = e.what();
            }
            // Complete before the main context uses it, as sharing between contexts asks.
            glFinish();
            // The release store pairs with the acquire load in TakeOrAwait, so compileError is
            // fully written before the main thread reads it.
            b->state.store(Background::Linked, std::memory_order_release);
        }
        b->state.notify_all();
    });
    return p;
}

// Takes the work of a job not begun, or waits for a running one to end; returns the state then.
int ShaderProgram::Background::TakeOrAwait() {
    int now = Queued;
    // A failed exchange writes the actual state into `now`. Running is waited out; the result is
    // then Taken, Linked or LeftToMain, and in each case the job no longer touches the program.
    if (state.compare_exchange_strong(now, Taken, std::memory_order_acq_rel)) return Taken;
    while (now == Running) {
        state.wait(Running, std::memory_order_acquire);
        now = state.load(std::memory_order_acquire);
    }
    return now;
}

ShaderProgram::~ShaderProgram() {
    // The job must not link a program deleted under it.
    if (background_) background_->TakeOrAwait();
}

bool ShaderProgram::Linking() const {
    if (!background_) return false;
    const int state = background_->state.load(std::memory_order_acquire);
    // LeftToMain counts as not linking: Finish will have to compile, but there is no job to wait
    // for.
    return state == Background::Queued || state == Background::Running;
}

void ShaderProgram::Finish(DeviceCore& core) {
    if (!background_) return;
    // Moved out first, so Pending turns false even if Complete throws, while the local copy keeps
    // compileError and the variant alive.
    const std::shared_ptr<Background> b = std::move(background_);
    if (b->TakeOrAwait() == Background::Linked) {
        Complete(core, b->compileError);
        return;
    }
    // Reached for Taken and LeftToMain, where the job has compiled nothing and the whole build
    // happens on this thread.
    core.EnsureCurrent();
    Complete(core, CompileAndLink(program_.Name(), b->variant));
}

void ShaderProgram::Complete(DeviceCore& core, const std::string& compileError) {
    // A compile failure is reported before the link status is asked for, since no link was
    // attempted and its log would not hold the cause.
    if (!compileError.empty()) throw GraphicsDeviceError(compileError);
    GLint ok = 0;
    GL_CALL(glGetProgramiv(program_.Name(), GL_LINK_STATUS, &ok));
    if (!ok) {
        GLint length = 0;
        GL_CALL(glGetProgramiv(program_.Name(), GL_INFO_LOG_LENGTH, &length));
        std::vector<char> log(static_cast<std::size_t>(length > 0 ? length : 1));
        GL_CALL(glGetProgramInfoLog(program_.Name(), static_cast<GLsizei>(log.size()), nullptr, log.data()));
        throw GraphicsDeviceError(std::string("shader program does not link: ") + log.data());
    }
    for (std::size_t i = 0; i < uniformNames.size(); ++i)
        locations_[i] = GL_RESULT(glGetUniformLocation(program_.Name(), uniformNames[i]));

    // Sampler units never change; set them once.
    core.state.UseProgram(program_.Name());
    // glUniform1i writes to the program in use, hence UseProgram just before. Samplers the variant
    // lacks have location -1 and are skipped.
    auto unit = [&](Uniform u, int value) {
        if (Location(u) >= 0) GL_CALL(glUniform1i(Location(u), value));
    };
    unit(Uniform::MainTex, UnitMain);
    unit(Uniform::ShadeTex, UnitShade);
    unit(Uniform::EmissionMap, UnitEmission);
    unit(Uniform::RimTex, UnitRim);
    unit(Uniform::Bones, UnitBones);
    unit(Uniform::SphereAdd, UnitSphereAdd);
    unit(Uniform::NormalMap, UnitNormal);
    unit(Uniform::OutlineWidthTex, UnitOutlineWidth);
    unit(Uniform::UvAnimMask, UnitUvAnimMask);
    unit(Uniform::ShadingGradeTex, UnitShadingGrade);
    unit(Uniform::ReceiveShadowTex, UnitReceiveShadow);
    unit(Uniform::ShadingShiftTex, UnitShadingShift);
    unit(Uniform::MetallicRoughnessTex, UnitMetallicRoughness);
    unit(Uniform::OcclusionTex, UnitOcclusion);
    // The UI and GUI sources name their one texture uTexture; it shares unit 0 with uMainTex.
    unit(Uniform::Texture, UnitMain);
}

} // namespace Engine::Detail
