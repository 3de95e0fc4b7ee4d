// Placeholder so the target has a source until its first unit lands.
namespace { [[maybe_unused]] int velor_platform_widgets_placeholder; }
