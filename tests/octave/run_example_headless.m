function run_example_headless(name)
  % RUN_EXAMPLE_HEADLESS  Runs examples/<name>.m as a new user would, without a display,
  % in a fresh temporary folder; fails unless the script ends without error and leaves a
  % non-empty <name>.png there.  A package missing for drawing or saving the figure
  % (a font, Ghostscript, gnuplot) fails this test.
  folder = tempname();
  mkdir(folder);
  back = pwd();
  cleanup = onCleanup(@() leave_folder(back, folder));
  cd(folder);
  run_script(name);
  figure_file = fullfile(folder, [name '.png']);
  info = dir(figure_file);
  assert(numel(info) == 1 && info.bytes > 0, '%s did not write a non-empty %s.png', name, name);
  printf('%s wrote %s (%d bytes)\n', name, figure_file, info.bytes);
end

% The script runs in a workspace of its own, so that its variables cannot touch the
% caller's.
function run_script(script_name__)
  eval(script_name__);
end

function leave_folder(back, folder)
  cd(back);
  confirm_recursive_rmdir(false, 'local');
  rmdir(folder, 's');
end
