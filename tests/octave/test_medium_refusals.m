function test_medium_refusals()
% Values the CW plug-ins and warmfield cannot compute with end the call with a
% message naming the value, where they used to give NaN fields (or, for a
% medium of several structure elements, its first element's); the values the
% plug-ins give a meaning (an unset frequency, no attenuation, no perfusion)
% still give finite answers.
  m = default_medium();
  grid = struct('xmin', -2e-3, 'xmax', 2e-3, 'ymin', 0, 'ymax', 0, 'zmin', 1e-3, 'zmax', 5e-3, ...
                'delta', [1e-3 1e-3 1e-3]);
  rect = struct('shape', 'rect', 'width', 2e-3, 'height', 3e-3, 'center', {[0 0 0], [1e-3 0 0]}, ...
                'euler', [0 0 0], 'amplitude', 1, 'phase', 0);
  disc = struct('shape', 'circ', 'radius', 2e-3, 'center', {[0 0 0], [1e-3 0 0]}, ...
                'euler', [0 0 0], 'amplitude', 1, 'phase', 0);
  % Each CW plug-in with the arguments after the frequency it takes.
  plugins = {@floatwave, rect, {}; @lanewave, rect, {}; @taperwave, disc, {0}};

  medium = @(field, rule) sprintf('Medium field "%s" must be a finite number %s.', field, rule);
  positive = 'greater than 0';
  not_negative = 'not less than 0';
  element = @(field) sprintf('Transducer element 2: field "%s" must be a finite number.', field);
  % A medium of two structure elements is refused rather than read as its first.
  two_media = [m, setfield(m, 'soundspeed', 3000)];
  several = 'Medium must be one structure, not a 1 x 2 structure array.';
  % argument number, field or '' (the whole argument), value, message
  cw_cases = {
    3, 'soundspeed', 0, medium('soundspeed', positive);
    3, 'soundspeed', NaN, medium('soundspeed', positive);
    3, 'soundspeed', Inf, medium('soundspeed', positive);
    3, 'density', NaN, medium('density', positive);
    3, 'density', Inf, medium('density', positive);
    3, 'density', 0, medium('density', positive);
    3, 'attenuationdBcmMHz', NaN, medium('attenuationdBcmMHz', not_negative);
    3, 'attenuationdBcmMHz', Inf, medium('attenuationdBcmMHz', not_negative);
    3, 'attenuationdBcmMHz', -2^31, medium('attenuationdBcmMHz', not_negative);
    3, 'attenuationdBcmMHz', -0.5, medium('attenuationdBcmMHz', not_negative);
    5, '', NaN, 'Frequency must be a finite number.';
    5, '', Inf, 'Frequency must be a finite number.';
    5, '', -Inf, 'Frequency must be a finite number.';
    5, '', -1e6, 'Frequency must not be negative.';
    1, 'amplitude', NaN, element('amplitude');
    1, 'amplitude', Inf, element('amplitude');
    1, 'amplitude', -Inf, element('amplitude');
    1, 'phase', NaN, element('phase');
    1, 'phase', Inf, element('phase');
    1, 'phase', -Inf, element('phase');
    3, '', two_media, several;
  };
  for p = 1:rows(plugins)
    f = plugins{p, 1};
    base = [{plugins{p, 2}, grid, m, 6, 1e6}, plugins{p, 3}];
    expect_refusals(f, base, cw_cases);
    % An unset frequency (0, or below 1e-10) and a strong attenuation keep
    % their meaning: finite fields (the nearfield plug-ins warn about f0).
    for changed = {{5, '', 0}, {3, 'attenuationdBcmMHz', 0}, {3, 'attenuationdBcmMHz', 1e6}}
      c = changed{1};
      args = base;
      args{c{1}} = change(args{c{1}}, c{2}, c{3});
      warning('off', 'all');
      field = f(args{:});
      warning('on', 'all');
      assert(size(field), [5 1 5]);
      assert(all(isfinite(field(:))), '%s: finite field expected', func2str(f));
    end
  end

  % warmfield: the heat source divides by density and sound speed, the
  % relaxation by the thermal conductivity; a spacing must be a finite number
  % (an infinite one would take its axis out of the heat flow).
  p = 1e5 * ones(5, 5, 5);
  base = {p, m, 1e-3, 1e-3, 1e-3, 4};
  warm_cases = {
    2, 'density', 0, medium('density', positive);
    2, 'density', NaN, medium('density', positive);
    2, 'soundspeed', 0, medium('soundspeed', positive);
    2, 'soundspeed', NaN, medium('soundspeed', positive);
    2, 'thermalconductivity', 0, medium('thermalconductivity', positive);
    2, 'thermalconductivity', NaN, medium('thermalconductivity', positive);
    2, 'thermalconductivity', Inf, medium('thermalconductivity', positive);
    2, 'specificheatofblood', NaN, medium('specificheatofblood', not_negative);
    2, 'bloodperfusion', NaN, medium('bloodperfusion', not_negative);
    2, 'bloodperfusion', -0.5, medium('bloodperfusion', not_negative);
    2, 'attenuationdBcmMHz', NaN, medium('attenuationdBcmMHz', not_negative);
    2, 'attenuationdBcmMHz', Inf, medium('attenuationdBcmMHz', not_negative);
    3, '', NaN, 'dx must be positive and non-zero.';
    4, '', NaN, 'dy must be positive and non-zero.';
    5, '', NaN, 'dz must be positive and non-zero.';
    3, '', -Inf, 'dx must be positive and non-zero.';
    3, '', Inf, 'dx must be a finite number.';
    4, '', Inf, 'dy must be a finite number.';
    5, '', Inf, 'dz must be a finite number.';
    2, '', two_media, several;
  };
  expect_refusals(@warmfield, base, warm_cases);
  % Zero perfusion: no cooling by blood, a heated interior all the same.
  still = m; still.bloodperfusion = 0;
  T = warmfield(p, still, 1e-3, 1e-3, 1e-3, 4);
  assert(all(isfinite(T(:))) && T(3, 3, 3) > 0);
end

% value with its field name (or, for '', the whole value) replaced by v; in a
% structure array, element 2 is changed.
function value = change(value, name, v)
  if isempty(name)
    value = v;
  else
    value(end).(name) = v;
  end
end
