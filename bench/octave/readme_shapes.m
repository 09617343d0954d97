function readme_shapes()
% README_SHAPES  Which element shapes floatwave, lanewave and taperwave compute and
% which they refuse: one element of each shape, one point 10 mm in front of it,
% 1 MHz, lossless medium.  Holds the README to: floatwave and lanewave compute
% 'rect' only, taperwave 'circ' only, and each refuses the other four shapes with
% the message it quotes.
  m = readme_medium(1500, 1000);
  pos = {'center', [0 0 0], 'euler', [0 0 0]};
  shapes = {struct('shape', 'circ', 'radius', 1e-3, pos{:}), ...
            struct('shape', 'ring', 'inner_radius', 0.5e-3, 'outer_radius', 1e-3, pos{:}), ...
            struct('shape', 'rect', 'width', 1e-3, 'height', 2e-3, pos{:}), ...
            struct('shape', 'shel', 'radius', 1e-3, 'rad_curvature', 20e-3, pos{:}), ...
            struct('shape', 'sph ring', 'inner_radius', 0.5e-3, 'outer_radius', 1e-3, 'geometric_focus', 20e-3, pos{:})};
  grid = struct('coordinates', [0 0 10e-3]);
  wanted = struct('floatwave', 'rect', 'lanewave', 'rect', 'taperwave', 'circ');
  message_text = 'This function is not implemented for this transducer shape.';
  printf('Element shapes of the CW plug-ins (one point 10 mm in front, 1 MHz):\n');
  for name = {'floatwave', 'lanewave', 'taperwave'}
    computes = {};
    refuses = {};
    message = '';
    computed = {};
    all_refusals_quoted = true;
    for k = 1:numel(shapes)
      args = {shapes{k}, grid, m, 8, 1e6};
      if strcmp(name{1}, 'taperwave')
        args{end + 1} = 0;
      end
      try
        p = feval(name{1}, args{:});
        computes{end + 1} = sprintf('%s (|p| = %.3g)', shapes{k}.shape, abs(p));
        computed{end + 1} = shapes{k}.shape;
      catch err
        refuses{end + 1} = shapes{k}.shape;
        message = strtrim(err.message);
        all_refusals_quoted = all_refusals_quoted && strcmp(message, [name{1} ': ' message_text]);
      end
    end
    printf(' %s computes %s; refuses %s: "%s"\n', name{1}, strjoin(computes, ', '), ...
           strjoin(refuses, ', '), message);
    readme_holds('`floatwave` and `lanewave` compute rectangular elements (`''rect''`) only, and `taperwave` circular pistons (`''circ''`) only', ...
                 isequal(computed, {wanted.(name{1})}), sprintf('%s computes %s', name{1}, strjoin(computed, ', ')));
    readme_holds(['stops the call with "' message_text '".'], all_refusals_quoted && numel(refuses) == 4, ...
                 sprintf('%s refuses %d shapes with that message', name{1}, numel(refuses)));
  end
end
