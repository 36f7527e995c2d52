// The Windows reader has no control channel: the tests drive it through the
// X server it is shown on (Wine) and read its settings from the registry.
#include "app/reader/reader_control.h"

std::unique_ptr<TControlChannel> OpenControlChannel() { return nullptr; }

TControlChannel::TControlChannel(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

TControlChannel::~TControlChannel() = default;
