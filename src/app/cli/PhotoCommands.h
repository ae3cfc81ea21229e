#pragma once

class CliRegistry;

// Photo libraries: the libraries found, their albums and pictures, and
// records made from an album's pictures.
void addPhotoCommands(CliRegistry &registry);
