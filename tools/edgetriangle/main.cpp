// edgetriangle: run inspections, check recipes and look at profiles from
// the shell.

#include <iostream>

#include <CLI/CLI.hpp>

#include "CalibrateCommand.h"
#include "Commands.h"
#include "FieldTable.h"
#include "Lint.h"
#include "ProfileCommand.h"
#include "teach/TeachCommand.h"

using namespace edgetriangle::tool;

int main(int argc, char** argv)
{
    CLI::App app{"edgetriangle: sub-pixel measurement for optical inspection", "edgetriangle"};
    app.set_version_flag("--version", std::string("edgetriangle ") + EDGETRIANGLE_VERSION);
    app.require_subcommand(1);
    app.footer("Run 'edgetriangle SUBCOMMAND --help' for a subcommand's options and an example.");

    InspectOptions inspect;
    CLI::App* inspectCommand = app.add_subcommand(
        "inspect", "Locate the model in each source image, measure the markers, evaluate the formulas");
    inspectCommand->add_option("--recipe", inspect.recipe, "Recipe file (key=value lines)")->required();
    inspectCommand->add_option("--model", inspect.model, "Model image (PGM/PPM, PNG, BMP)")->required();
    inspectCommand->add_option("--source", inspect.sources, "Source image or folder of images; repeatable")
        ->required();
    inspectCommand->add_option("--format", inspect.format, "Output: table, json (one object per line) or csv")
        ->check(CLI::IsMember({"table", "json", "csv"}));
    inspectCommand->add_option("--overlay", inspect.overlay,
                               "PNG to draw the results on; a folder when there are several sources");
    inspectCommand->add_option("--calibration", inspect.calibration,
                               "Calibration file (from 'edgetriangle calibrate'): results on the measurement plane "
                               "in mm too");
    inspectCommand->add_option("--jobs", inspect.jobs, "Parallel inspections (default: all cores; at most 256)");
    inspectCommand->add_flag("--force", inspect.force,
                             "Inspect even with a recipe that holds no model or lines that are not KEY=VALUE");
    inspectCommand->footer(
        "Example:\n  edgetriangle inspect --recipe part.recipe --model model.png --source part.png "
        "--overlay overlay.png\n  edgetriangle inspect --recipe part.recipe --model model.png --source "
        "shots/ --format csv\nExit code: 0 all records succeeded, 1 something failed, 2 bad usage or "
        "unreadable input.\nMarker positions are printed in the model image's frame and in the source "
        "image's frame.");

    LintOptions lint;
    CLI::App* lintCommand =
        app.add_subcommand("lint", "Report what the recipe format lets pass silently, with line numbers");
    lintCommand->add_option("--recipe", lint.recipe, "Recipe file")->required();
    lintCommand->add_option("--model", lint.model, "Model image: also check that every marker region fits");
    lintCommand->footer("Example:\n  edgetriangle lint --recipe part.recipe --model model.png\nExit code: 0 "
                        "clean, 1 findings, 2 unreadable input.");

    std::string profileRecipe, profileImage, profilePlot;
    int profileMarker = 0;
    CLI::App* profileCommand =
        app.add_subcommand("profile", "Print the profiles and edges of one line marker on an image");
    profileCommand->add_option("--recipe", profileRecipe, "Recipe file")->required();
    profileCommand->add_option("--image", profileImage, "Image in the model's frame (e.g. the model image)")
        ->required();
    profileCommand->add_option("--marker", profileMarker, "Marker number, from 1")->required();
    profileCommand->add_option("--plot", profilePlot, "PNG to draw both profiles, thresholds and edges on");
    profileCommand->footer("Example:\n  edgetriangle profile --recipe part.recipe --image model.png --marker 1 "
                           "--plot profile.png\nThe marker's region is taken in the image's own frame, as for the "
                           "model image.\nExit code: 0 measured, 1 the marker failed, 2 bad usage or unreadable "
                           "input.");

    std::string checkRecipe, checkFormulation;
    CLI::App* checkCommand =
        app.add_subcommand("check", "Show a formulation in readable form and check its references and expression");
    checkCommand->add_option("--recipe", checkRecipe, "Recipe file")->required();
    checkCommand->add_option("formulation", checkFormulation, "Formulation, e.g. ([%1_S]-[%1_F])*0.5")
        ->required();
    checkCommand->footer("Example:\n  edgetriangle check --recipe part.recipe '([%1_S]-[%2_F])*0.5'\n"
                         "  edgetriangle check --recipe part.recipe 'hypot([%4_X]-[%5_X], [%4_Y]-[%5_Y])'\n"
                         "Quantities: F S C (first, second, centre along the marker's direction), L, and X Y "
                         "(the centre's x and y);\nfunctions abs sqrt min max hypot.\nExit code: "
                         "0 every reference names a marker and the expression parses, 1 otherwise.");

    std::string list;
    CLI::App* recipesCommand = app.add_subcommand("recipes", "List the recipes of a station's recipe list");
    recipesCommand->add_option("list", list, "Recipe list file (e.g. RecipeTriangle.ini)")->required();
    recipesCommand->footer("Example:\n  EDGETRIANGLE_RECIPE_DIR=/srv/recipes edgetriangle recipes "
                           "/srv/recipes/RecipeTriangle.ini\nRecipe and model files are looked up in "
                           "$EDGETRIANGLE_RECIPE_DIR (default /var/lib/edgetriangle/RecipeTriangle/).\nExit code: 0 "
                           "every entry read, 1 entries dropped (listed with the reason), 2 unreadable list.");

    KeysOptions keys;
    CLI::App* keysCommand =
        app.add_subcommand("keys", "List every recipe key: defaults, the kinds it acts on, valid values, meaning");
    keysCommand->add_option("--format", keys.format, "Output: markdown (a table, the default) or json")
        ->check(CLI::IsMember({"markdown", "json"}));
    keysCommand->footer("Example:\n  edgetriangle keys\n  edgetriangle keys --format json\nExit code: 0.");

    TeachOptions teach;
    CLI::App* teachCommand =
        app.add_subcommand("teach", "Serve a local web page to teach a recipe on the model and source images");
    teachCommand->add_option("--model", teach.model, "Model image (PGM/PPM, PNG, BMP)")->required();
    teachCommand->add_option("--recipe", teach.recipe, "Recipe file to edit and save (a new one when missing)");
    teachCommand->add_option("--sources", teach.sources, "Source images or folders of images")->expected(0, -1);
    teachCommand->add_option("--calibration", teach.calibration,
                             "Calibration file: the sources' inspections add values in mm on the measurement plane");
    teachCommand->add_option("--port", teach.port, "Port to listen on (default: any free port)")
        ->check(CLI::Range(0, 65535));
    teachCommand->add_option("--host", teach.host, "Address to listen on (default 127.0.0.1, this machine only)");
    teachCommand->footer("Example:\n  edgetriangle teach --model model.png --recipe part.recipe --sources shots/\n"
                         "Prints the address to open, with its access token; Ctrl+C stops the server.\nExit code: 0 "
                         "stopped, 2 bad usage or unreadable input.");

    CalibrateOptions calibrate;
    CLI::App* calibrateCommand = app.add_subcommand(
        "calibrate", "Estimate the camera and the measurement plane from views of a chessboard or circle grid");
    calibrateCommand->add_option("--pattern", calibrate.pattern,
                                 "chessboard:COLSxROWS:PITCH (inner corners) or circles:COLSxROWS:PITCH; PITCH in mm")
        ->required();
    calibrateCommand->add_option("-o,--output", calibrate.output, "Calibration file to write (JSON)")->required();
    calibrateCommand->add_option("--plane", calibrate.plane,
                                 "Which image (from 1) lies on the measurement plane (default 1)");
    calibrateCommand->add_option("--plot", calibrate.plot, "PNG of the residual vectors over the field");
    calibrateCommand->add_option("images", calibrate.images, "Views of the target (PGM/PPM, PNG, BMP)")->required();
    calibrateCommand->footer(
        "Example:\n  edgetriangle calibrate --pattern chessboard:9x6:5 -o station.json --plot residuals.png "
        "views/*.png\nOne image makes a plane-only calibration (homography and one radial term).\nPlane "
        "coordinates: origin at the first inner corner (or centre) of the plane view, X along its first row.\n"
        "Exit code: 0 written, 2 bad usage or unusable input (nothing written).");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return 2;
    }

    if (*inspectCommand) return RunInspect(inspect);
    if (*lintCommand) return RunLint(lint, std::cout);
    if (*profileCommand) return RunProfile(profileRecipe, profileImage, profileMarker, profilePlot, std::cout);
    if (*checkCommand) return RunCheck(checkRecipe, checkFormulation);
    if (*recipesCommand) return RunRecipes(list);
    if (*keysCommand) return RunKeys(keys, std::cout);
    if (*teachCommand) return RunTeach(teach);
    if (*calibrateCommand) return RunCalibrate(calibrate, std::cout);
    return 2;
}
