function measure_readme()
% MEASURE_README  Measures every figure and limit of the README's "What it does not
% do", one section per statement, and holds each to what the README says (through
% readme_check and readme_holds, which find the README's own words and figures).
% Run by: bash bench/measure_readme.sh
% A section fails when it raises an error or when a statement it checks does not
% hold; the others still run, and the run then ends with an error naming the failed
% sections.
  sections = {@readme_calling, @readme_rows, @readme_lattice, @readme_taperwave_weights, @readme_sampling_rules, @readme_shapes, @readme_cw_precision, @readme_taperwave_face, @readme_attenuation, ...
              @readme_echo_pulses, @readme_pulse_step, @readme_echo_sampling, @readme_example_amplitudes, ...
              @readme_behind_face, @readme_fftw_threads, @readme_tcubed, @readme_large_fs, @readme_fs_sim, ...
              @readme_kzk, @readme_flat_caps, @readme_warmfield_grid, @readme_warmfield_sweeps, @readme_memory, @readme_checkout_path};
  % The imaging plug-ins run many short transforms, which FFTW's threads only slow
  % down (the README's advice); readme_fftw_threads compares the two itself.
  fftw('threads', 1);
  failed = {};
  for k = 1:numel(sections)
    t = tic;
    readme_failures('reset');
    try
      sections{k}();
      if ~isempty(readme_failures())
        failed{end + 1} = func2str(sections{k});
        printf(' FAILED: %d statement(s) do not hold\n', numel(readme_failures()));
      end
    catch err
      failed{end + 1} = func2str(sections{k});
      printf(' FAILED: %s\n', err.message);
    end
    printf('  (%.0f s)\n\n', toc(t));
  end
  if ~isempty(failed)
    error('measure_readme: %d section(s) failed: %s', numel(failed), strjoin(failed, ', '));
  end
end
