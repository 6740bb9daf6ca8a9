/*
 * Turns a numeric OS/2 error code into message text by searching one constant table, whose rows
 * tie a number from os2.h to the constant's spelling and a short plain phrase. The search keeps no
 * state, and a code without a row still gives a usable text.
 */
#include "tools/os2_error_text.h"

#include "os2.h"

namespace {

// Both texts are string literals, so a row owns nothing and the whole table can be built at
// compile time.
struct Os2ErrorName {
    uint32_t code;
    const char* name;
    const char* meaning;
};

// The numbers come from the os2.h constants, but each name is spelled a second time as text, and
// nothing checks that the two agree. The order of the rows has no effect on the result as long as
// each code appears once. To cover another code, add a row.
constexpr Os2ErrorName OS2_ERRORS[] = {
    {ERROR_INVALID_FUNCTION, "ERROR_INVALID_FUNCTION", "the function is not supported"},
    {ERROR_FILE_NOT_FOUND, "ERROR_FILE_NOT_FOUND", "no such file"},
    {ERROR_PATH_NOT_FOUND, "ERROR_PATH_NOT_FOUND", "a folder of the path does not exist or is a file"},
    {ERROR_TOO_MANY_OPEN_FILES, "ERROR_TOO_MANY_OPEN_FILES", "too many files are open"},
    {ERROR_ACCESS_DENIED, "ERROR_ACCESS_DENIED", "access denied"},
    {ERROR_INVALID_HANDLE, "ERROR_INVALID_HANDLE", "the file handle is not valid"},
    {ERROR_NOT_ENOUGH_MEMORY, "ERROR_NOT_ENOUGH_MEMORY", "not enough memory"},
    {ERROR_INVALID_DATA, "ERROR_INVALID_DATA", "the data are not valid"},
    {ERROR_INVALID_DRIVE, "ERROR_INVALID_DRIVE", "no such drive"},
    {ERROR_CURRENT_DIRECTORY, "ERROR_CURRENT_DIRECTORY", "the current directory cannot be removed"},
    {ERROR_WRITE_PROTECT, "ERROR_WRITE_PROTECT", "the disk is write-protected"},
    {ERROR_NOT_READY, "ERROR_NOT_READY", "the drive is not ready"},
    {ERROR_WRITE_FAULT, "ERROR_WRITE_FAULT", "the device cannot write"},
    {ERROR_GEN_FAILURE, "ERROR_GEN_FAILURE", "the device failed"},
    {ERROR_SHARING_VIOLATION, "ERROR_SHARING_VIOLATION", "the file is in use"},
    {ERROR_HANDLE_DISK_FULL, "ERROR_HANDLE_DISK_FULL", "the disk is full"},
    {ERROR_FILE_EXISTS, "ERROR_FILE_EXISTS", "the file exists"},
    {ERROR_CANNOT_MAKE, "ERROR_CANNOT_MAKE", "the file or folder cannot be made"},
    {ERROR_INVALID_PARAMETER, "ERROR_INVALID_PARAMETER", "a parameter is not valid"},
    {ERROR_OPEN_FAILED, "ERROR_OPEN_FAILED", "the file cannot be opened as asked: it is missing, or it exists"},
    {ERROR_BUFFER_OVERFLOW, "ERROR_BUFFER_OVERFLOW", "the buffer is too small"},
    {ERROR_DISK_FULL, "ERROR_DISK_FULL", "the disk is full"},
    {ERROR_INVALID_NAME, "ERROR_INVALID_NAME", "the name is not valid"},
    {ERROR_INVALID_LEVEL, "ERROR_INVALID_LEVEL", "the information level is not valid"},
    {ERROR_FILENAME_EXCED_RANGE, "ERROR_FILENAME_EXCED_RANGE", "the name is too long"},
};

}  // namespace

// The number is put in first, so it is present on both ways out: 5 gives the name and meaning too,
// while 9999 gives just "OS/2 error 9999".
std::string Os2ErrorText(uint32_t code)
{
    std::string text = "OS/2 error " + std::to_string(code);
    for (const Os2ErrorName& e : OS2_ERRORS) {
        if (e.code == code)
            return text + " (" + e.name + ": " + e.meaning + ")";
    }
    return text;
}
