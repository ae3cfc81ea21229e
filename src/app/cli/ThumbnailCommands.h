#pragma once

class CliRegistry;

// Record pictures: set a record's thumbnail from an image file.
void addThumbnailCommands(CliRegistry &registry);
