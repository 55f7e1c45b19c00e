#pragma once
// Runs of the disk-image tool and what its property-list listings tell, for
// every caller that mounts images (FileUtils and the applet's OS utilities).
//
// The tool is the "hdiutil_path" setting (platform/process/ToolPaths.h),
// started with an argument vector and waited for without a time limit of our
// own. Operands that start with "-" must be given as "./-..."
// (platform::ToolOperand) by the caller. No log lines. Any thread.

#include <string>
#include <vector>

namespace VORBUtils {

// Runs the tool and waits. True when it ended with status 0; a tool that
// cannot be started counts as one that failed. With `output`, its standard
// output is read to the end into it.
bool RunDiskImageTool(const std::vector<std::string>& arguments, std::string* output = nullptr);

// The mount point that an "info -plist" listing gives for the image whose
// "image-path", standardised, equals `standardImagePath`: the first
// "mount-point" text among that image's "system-entities". "" when the
// listing does not read, has no such image, or the image has none.
std::string ListedMountPoint(const std::string& listing, const std::string& standardImagePath);

}  // namespace VORBUtils
